/*
 * Reduces what a connection recorded to one KELVO_ result for RunSizedExport, once for a failed
 * opening and once after the queries; a timeout outranks lack of memory, which outranks other
 * failures.
 */
#include "exports/sized_export_frame.h"

int ConnectFailureResult(const CWmiConnection& connection) {
    const HRESULT hr = connection.ConnectError();
    if (IsWmiTimeout(hr) || connection.m_waits.HasExpired()) return KELVO_E_TIMEOUT;
    if (IsOutOfMemory(hr)) return KELVO_E_OUT_OF_MEMORY;
    return KELVO_E_NO_CONNECTION;
}

int QueriesResult(const CWmiConnection& connection) {
    if (connection.m_waits.TimedOut()) return KELVO_E_TIMEOUT;
    if (connection.RanOutOfMemory()) return KELVO_E_OUT_OF_MEMORY;
    if (connection.QueryFailed()) return KELVO_E_QUERY_FAILED;
    return KELVO_OK;
}
