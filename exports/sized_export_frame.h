// The frame the sized exports share. Unlike the frame of the original four
// it checks its arguments before touching COM, bounds every wait for WMI by
// KELVO_DEADLINE_MS, serves a thread in any apartment, catches running out of
// memory, and names each outcome with a KELVO_ result.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "exports/export_frame.h"
#include "exports/kelvo.h"
#include "exports/sized_outputs.h"
#include "platform/mfc/afx.h"
#include "wmi/wmi_connection.h"

// The result for a connection that could not be opened.
int ConnectFailureResult(const CWmiConnection& connection);

// The result of queries that ran to their end on an open connection: the
// texts are to be handed out only when this is KELVO_OK.
int QueriesResult(const CWmiConnection& connection);

// Checks the outputs, opens a bounded connection, lets queries(connection,
// texts) fill one text per output, closes the connection, then hands the
// texts out. queries may return a KELVO_ result of its own, which counts
// when the connection has nothing to report (a wait that ran out, memory
// that ran out); the texts are handed out only when both are KELVO_OK.
template <size_t N, typename Queries>
int RunSizedExport(const SizedOutput (&outputs)[N], Queries&& queries) {
    const int nChecked = CheckSizedOutputs(outputs, N);
    if (nChecked != KELVO_OK) return nChecked;
    try {
        CWmiConnection connection;
        CString texts[N];
        int nResult;
        {
            CConnectedScope scope(connection, CWmiWaitLimit::Within(KELVO_DEADLINE_MS));
            if (!scope.IsOpen()) return ConnectFailureResult(connection);
            if constexpr (std::is_void_v<std::invoke_result_t<Queries&, CWmiConnection&, CString*>>) {
                queries(connection, texts);
                nResult = QueriesResult(connection);
            } else {
                const int nQueries = queries(connection, texts);
                nResult = QueriesResult(connection);
                if (nResult == KELVO_OK) nResult = nQueries;
            }
        }
        return nResult == KELVO_OK ? HandOutTexts(outputs, texts, N) : nResult;
    } catch (const std::bad_alloc&) {
        // CMemoryException included; the scope has closed the connection.
        return KELVO_E_OUT_OF_MEMORY;
    }
}
