#include "exports/sized_export_frame.h"

int ConnectFailureResult(const CWmiConnection& connection) {
    const HRESULT hr = connection.ConnectError();
    if (IsWmiTimeout(hr) || connection.m_waits.HasExpired()) return KELVO_E_TIMEOUT;
    if (IsOutOfMemory(hr)) return KELVO_E_OUT_OF_MEMORY;
    return KELVO_E_NO_CONNECTION;
}

int QueriesResult(const CWmiConnection& connection) {
    switch (connection.FirstFailure()) {
        case CWmiConnection::Failure::None: return KELVO_OK;
        case CWmiConnection::Failure::TimedOut: return KELVO_E_TIMEOUT;
        case CWmiConnection::Failure::OutOfMemory: return KELVO_E_OUT_OF_MEMORY;
        case CWmiConnection::Failure::QueryFailed: return KELVO_E_QUERY_FAILED;
    }
    return KELVO_E_INTERNAL;
}
