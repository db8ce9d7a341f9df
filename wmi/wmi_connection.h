// CWmiConnection: the WMI connection of one call, to the root\cimv2
// namespace of the local machine, on the calling thread's COM apartment.
#pragma once

#include "platform/mfc/afx.h"
#include "platform/wmi_platform.h"
#include "wmi/wmi_wait_limit.h"

class CWmiConnection {
public:
    CWmiConnection();
    ~CWmiConnection();

    CWmiConnection(const CWmiConnection&) = delete;
    CWmiConnection& operator=(const CWmiConnection&) = delete;

    // Initialises COM on the calling thread as a single-threaded apartment,
    // creates the locator, connects to root\cimv2 and sets the proxy
    // security; every wait of the connection is then without limit. FALSE
    // leaves nothing held and COM on the thread as it was (a thread in the
    // multithreaded apartment gets FALSE).
    BOOL Connect();

    // As Connect, with every wait of the connection bounded by waits: the
    // locator connects with WBEM_FLAG_CONNECT_USE_MAX_WAIT and the queries
    // wait at most until the deadline. A thread already in the
    // multithreaded apartment is served there, and stays there.
    BOOL ConnectWithin(const CWmiWaitLimit& waits);

    // Releases both interfaces and uninitialises COM once. Always TRUE.
    BOOL Disconnect();

    // Why the last Connect or ConnectWithin failed: the HRESULT of the step
    // that failed (E_OUTOFMEMORY when the namespace text could not be made).
    // S_OK after a successful one.
    HRESULT ConnectError() const { return m_hrConnectError; }

    // The steps of a query whose answers the connection takes note of.
    enum class QueryStep {
        Walk,      // ExecQuery and Next
        Property,  // IWbemClassObject::Get
    };

    // What went wrong on the connection that the query routines do not pass
    // on, the first of it counting: a wait that ran out (on a bounded
    // connection), memory that ran out, or a query WMI refused or failed.
    // The sized exports report it.
    enum class Failure { None, TimedOut, OutOfMemory, QueryFailed };
    Failure FirstFailure() const { return m_firstFailure; }
    void NoteFailure(Failure failure);

    // Takes note of what a query's step answered: WBEM_S_TIMEDOUT or
    // WBEM_E_TIMED_OUT on a bounded connection, memory, or any other failed
    // ExecQuery or Next, and a failed Get other than WBEM_E_NOT_FOUND (which
    // only says the class has no such property).
    void NoteStepResult(HRESULT hr, QueryStep step = QueryStep::Walk);
    // A wait that was cut short, or had nothing left of the deadline: the
    // connection asks WMI for nothing more.
    void NoteTimedOut();

    IWbemLocator* m_pLocator;
    IWbemServices* m_pServices;
    CString m_strText;
    CStdioFile m_file;

    // The waits of the queries on this connection.
    CWmiWaitLimit m_waits;

private:
    enum class Apartment { SingleThreadedOnly, AnyApartment };

    BOOL Open(Apartment apartment, LONG lConnectFlags);
    // Undoes a Connect that failed after COM was initialised, keeping hr as
    // the reason.
    BOOL AbandonConnect(HRESULT hr);

    HRESULT m_hrConnectError;
    Failure m_firstFailure;
};
