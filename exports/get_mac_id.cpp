/*
 * Gathers the MAC list in a local string over its own WMI connection and fills the caller's buffer
 * only after disconnecting.
 */
#include "exports/export_frame.h"
#include "exports/kelvo.h"
#include "wmi/network_adapter_query.h"

BOOL KELVO_CALL GetMacID(char* pszMacList) {
    if (pszMacList == nullptr) return FALSE;

    return RunOriginalExport([&]() -> BOOL {
        CWmiConnection connection;
        CString strMacList;
        CConnectedScope scope(connection);
        if (!scope.IsOpen()) return FALSE;

        {
            // The inner block destroys the query before the connection it points to is closed.
            CNetworkAdapterQuery query(&connection);
            query.GetMacAddressList(strMacList);
        }

        scope.Close();
        CopyToBuffer(strMacList, pszMacList);
        return TRUE;
    });
}
