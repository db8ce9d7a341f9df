// The frame the sized exports share. Unlike the frame of the original four
// it checks its arguments before touching COM, bounds every wait for WMI by
// KELVO_DEADLINE_MS, serves a thread in any apartment, lets no exception
// out, and names each outcome with a KELVO_ result.
#pragma once

#include <cstddef>

#include "exports/export_edge.h"
#include "exports/export_frame.h"
#include "exports/kelvo.h"
#include "exports/sized_outputs.h"
#include "platform/mfc/afx.h"
#include "wmi/wmi_connection.h"

// The result for a connection that could not be opened.
int ConnectFailureResult(const CWmiConnection& connection);

// The result the connection's first failure gives: KELVO_OK when queries
// ran to their end, and their texts are then to be handed out.
int QueriesResult(const CWmiConnection& connection);

// Checks the outputs, opens a bounded connection, lets queries(connection,
// texts) fill one text per output and give a KELVO_ result of its own,
// closes the connection, then hands the texts out. The connection's first
// failure (a wait or memory that ran out, a query that failed) comes before
// the queries' result; the texts are handed out only when both are
// KELVO_OK. Runs inside the exports' edge (export_edge.h).
template <size_t N, typename Queries>
int RunSizedExport(const SizedOutput (&outputs)[N], Queries&& queries) noexcept {
    return RunResultExport([&]() -> int {
        const int nChecked = CheckSizedOutputs(outputs, N);
        if (nChecked != KELVO_OK) return nChecked;
        CWmiConnection connection;
        CString texts[N];
        int nResult;
        {
            CConnectedScope scope(connection, CWmiWaitLimit::Within(KELVO_DEADLINE_MS));
            if (!scope.IsOpen()) return ConnectFailureResult(connection);
            const int nQueries = queries(connection, texts);
            nResult = QueriesResult(connection);
            if (nResult == KELVO_OK) nResult = nQueries;
        }
        return nResult == KELVO_OK ? HandOutTexts(outputs, texts, N) : nResult;
    });
}
