// CWmiConnection: the WMI connection of one call, to the root\cimv2
// namespace of the local machine, on the calling thread's COM apartment.
#pragma once

#include "platform/mfc/afx.h"
#include "platform/wmi_platform.h"

class CWmiConnection {
public:
    CWmiConnection();
    ~CWmiConnection();

    CWmiConnection(const CWmiConnection&) = delete;
    CWmiConnection& operator=(const CWmiConnection&) = delete;

    // Initialises COM on the calling thread as a single-threaded apartment,
    // creates the locator, connects to root\cimv2 and sets the proxy
    // security. FALSE leaves nothing held and COM on the thread as it was.
    BOOL Connect();

    // Releases both interfaces and uninitialises COM once. Always TRUE.
    BOOL Disconnect();

    IWbemLocator* m_pLocator;
    IWbemServices* m_pServices;
    CString m_strText;
    CStdioFile m_file;

private:
    // Undoes a Connect that failed after CoInitialize had succeeded.
    BOOL AbandonConnect();
};
