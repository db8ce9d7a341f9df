// GetHardwareID, GetHardwareIDA and GetHardwareIDAEx: the machine's MAC text
// with its processor and disk-drive identifiers in Base64.
#include "exports/export_frame.h"
#include "exports/hardware_identity.h"
#include "exports/kelvo.h"

BOOL KELVO_CALL GetHardwareID(CString& strMac, CString& strProcessorID, CString& strDiskDriveID) {
    CWmiConnection connection;
    CBase64Coder coder;
    CConnectedScope scope(connection);
    if (!scope.IsOpen()) return FALSE;

    QueryHardwareIdentity(connection, coder, strMac, strProcessorID, strDiskDriveID, MacText::FirstAdapter);
    scope.Close();
    return TRUE;
}

BOOL KELVO_CALL GetHardwareIDA(char* pszMac, char* pszProcessorID, char* pszDiskDriveID) {
    return CopyHardwareIdentity(MacText::FirstAdapter, pszMac, pszProcessorID, pszDiskDriveID);
}

BOOL KELVO_CALL GetHardwareIDAEx(char* pszMacList, char* pszProcessorID, char* pszDiskDriveID) {
    return CopyHardwareIdentity(MacText::AllAdapters, pszMacList, pszProcessorID, pszDiskDriveID);
}
