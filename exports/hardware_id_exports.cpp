// GetHardwareID, GetHardwareIDA and GetHardwareIDAEx: the machine's MAC text
// with its processor and disk-drive identifiers in Base64.
#include "exports/export_frame.h"
#include "exports/hardware_identity.h"
#include "exports/kelvo.h"

BOOL KELVO_CALL GetHardwareID(CString& strMac, CString& strProcessorID, CString& strDiskDriveID) {
    return RunOriginalExport([&]() -> BOOL {
        CWmiConnection connection;
        CBase64Coder coder;
        // The queries write into the caller's strings as they stand: one
        // string passed twice is written by both queries, the later one
        // last. They work on copies (one per distinct string), which replace
        // the caller's strings only once the connection is closed, so that a
        // call that ends early leaves them as they were.
        CString* const callers[3] = {&strMac, &strProcessorID, &strDiskDriveID};
        CString copies[3];
        CString* texts[3];
        for (int i = 0; i < 3; ++i) {
            texts[i] = &copies[i];
            for (int j = 0; j < i; ++j) {
                if (callers[j] == callers[i]) texts[i] = texts[j];
            }
            if (texts[i] == &copies[i]) copies[i] = *callers[i];
        }
        CConnectedScope scope(connection);
        if (!scope.IsOpen()) return FALSE;

        QueryHardwareIdentity(connection, coder, *texts[0], *texts[1], *texts[2], MacText::FirstAdapter);
        scope.Close();
        for (int i = 0; i < 3; ++i) {
            if (texts[i] == &copies[i]) *callers[i] = static_cast<CString&&>(copies[i]);
        }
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
