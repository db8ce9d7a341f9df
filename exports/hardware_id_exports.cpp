// GetHardwareID, GetHardwareIDA and GetHardwareIDAEx: the machine's MAC text
// with its processor and disk-drive identifiers in Base64.
#include "exports/export_frame.h"
#include "exports/hardware_identity.h"
#include "exports/kelvo.h"

BOOL KELVO_CALL GetHardwareID(CString& strMac, CString& strProcessorID, CString& strDiskDriveID) {
    return RunOriginalExport([&]() -> BOOL {
        CWmiConnection connection;
        CBase64Coder coder;
        // The queries start from the caller's texts and work on copies, which
        // replace the caller's strings only once the connection is closed: a
        // call that ends early leaves them as they were.
        CString strMacText(strMac);
        CString strProcessorText(strProcessorID);
        CString strDiskText(strDiskDriveID);
        CConnectedScope scope(connection);
        if (!scope.IsOpen()) return FALSE;

        QueryHardwareIdentity(connection, coder, strMacText, strProcessorText, strDiskText, MacText::FirstAdapter);
        scope.Close();
        // In the order the queries wrote them.
        strProcessorID = static_cast<CString&&>(strProcessorText);
        strDiskDriveID = static_cast<CString&&>(strDiskText);
        strMac = static_cast<CString&&>(strMacText);
        return TRUE;
    });
}

BOOL KELVO_CALL GetHardwareIDA(char* pszMac, char* pszProcessorID, char* pszDiskDriveID) {
    return RunOriginalExport(
        [&] { return CopyHardwareIdentity(MacText::FirstAdapter, pszMac, pszProcessorID, pszDiskDriveID); });
}

BOOL KELVO_CALL GetHardwareIDAEx(char* pszMacList, char* pszProcessorID, char* pszDiskDriveID) {
    return RunOriginalExport(
        [&] { return CopyHardwareIdentity(MacText::AllAdapters, pszMacList, pszProcessorID, pszDiskDriveID); });
}
