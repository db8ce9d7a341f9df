// The frame every export runs: connect, query, disconnect, hand out. Once
// Connect has succeeded, the connection is closed on every way out of the
// frame, so an exception ending an export early (memory exhaustion in the
// string class) still leaves COM on the thread as it found it.
#pragma once

#include <cstring>

#include "exports/export_edge.h"
#include "platform/mfc/afx.h"
#include "wmi/wmi_connection.h"

class CConnectedScope {
public:
    explicit CConnectedScope(CWmiConnection& connection) : m_connection(connection), m_bOpen(connection.Connect()) {}
    // A connection whose waits are bounded (the sized exports).
    CConnectedScope(CWmiConnection& connection, const CWmiWaitLimit& waits)
        : m_connection(connection), m_bOpen(connection.ConnectWithin(waits)) {}
    ~CConnectedScope() { Close(); }

    CConnectedScope(const CConnectedScope&) = delete;
    CConnectedScope& operator=(const CConnectedScope&) = delete;

    BOOL IsOpen() const { return m_bOpen; }

    void Close() {
        if (m_bOpen) {
            m_bOpen = FALSE;
            m_connection.Disconnect();
        }
    }

private:
    CWmiConnection& m_connection;
    BOOL m_bOpen;
};

// Copies the text with its terminating zero byte into the caller's buffer.
inline void CopyToBuffer(const CString& strText, char* pszBuffer) {
    std::memcpy(pszBuffer, static_cast<LPCSTR>(strText), static_cast<size_t>(strText.GetLength()) + 1);
}
