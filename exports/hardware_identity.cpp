#include "exports/hardware_identity.h"

#include "exports/export_frame.h"
#include "wmi/disk_drive_query.h"
#include "wmi/network_adapter_query.h"
#include "wmi/processor_query.h"

namespace {

// Replaces the string's text by its Base64 form; an empty text, or one the
// coder cannot encode, leaves the string empty. False when a text was there
// and the coder could not encode it.
bool EncodeInPlace(CBase64Coder& coder, CString& strText) {
    const bool bHadText = !strText.IsEmpty();
    const char* pszEncoded = coder.Encode(static_cast<LPCSTR>(strText), strText.GetLength());
    strText = pszEncoded;
    return pszEncoded != nullptr || !bHadText;
}

}  // namespace

bool QueryHardwareIdentity(CWmiConnection& connection, CBase64Coder& coder, CString& strMac,
                           CString& strProcessorID, CString& strDiskDriveID, MacText macText) {
    bool bEncoded = true;
    {
        CProcessorQuery query(&connection);
        query.GetProcessorID(strProcessorID);
        bEncoded = EncodeInPlace(coder, strProcessorID) && bEncoded;
    }
    {
        CDiskDriveQuery query(&connection);
        query.GetDiskDriveID(strDiskDriveID);
        bEncoded = EncodeInPlace(coder, strDiskDriveID) && bEncoded;
    }
    {
        CNetworkAdapterQuery query(&connection);
        if (macText == MacText::FirstAdapter) {
            query.GetMacAddress(strMac);
        } else {
            query.GetMacAddressList(strMac);
        }
    }
    return bEncoded;
}

BOOL CopyHardwareIdentity(MacText macText, char* pszMac, char* pszProcessorID, char* pszDiskDriveID) {
    // A null buffer would fault only after the others were written.
    if (pszMac == nullptr || pszProcessorID == nullptr || pszDiskDriveID == nullptr) return FALSE;

    CWmiConnection connection;
    CBase64Coder coder;
    CString strMac;
    CString strProcessorID;
    CString strDiskDriveID;
    CConnectedScope scope(connection);
    if (!scope.IsOpen()) return FALSE;

    QueryHardwareIdentity(connection, coder, strMac, strProcessorID, strDiskDriveID, macText);

    scope.Close();
    CopyToBuffer(strMac, pszMac);
    CopyToBuffer(strProcessorID, pszProcessorID);
    CopyToBuffer(strDiskDriveID, pszDiskDriveID);
    return TRUE;
}
