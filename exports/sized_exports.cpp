// GetHardwareIDABuf, GetHardwareIDAExBuf and GetMacIDBuf: the texts of
// GetHardwareIDA, GetHardwareIDAEx and GetMacID into buffers of a stated size.
#include "exports/hardware_identity.h"
#include "exports/kelvo.h"
#include "exports/sized_export_frame.h"
#include "wmi/network_adapter_query.h"

namespace {

int SizedHardwareIdentity(MacText macText, char* pszMac, KELVO_SIZE* pcbMac, char* pszProcessorID,
                          KELVO_SIZE* pcbProcessorID, char* pszDiskDriveID, KELVO_SIZE* pcbDiskDriveID) {
    const SizedOutput outputs[] = {{pszMac, pcbMac}, {pszProcessorID, pcbProcessorID}, {pszDiskDriveID, pcbDiskDriveID}};
    return RunSizedExport(outputs, [macText](CWmiConnection& connection, CString* pTexts) {
        CBase64Coder coder;
        // The coder fails only when it cannot have the memory it needs.
        return QueryHardwareIdentity(connection, coder, pTexts[0], pTexts[1], pTexts[2], macText)
                   ? KELVO_OK
                   : KELVO_E_OUT_OF_MEMORY;
    });
}

}  // namespace

int KELVO_CALL GetHardwareIDABuf(char* pszMac, KELVO_SIZE* pcbMac, char* pszProcessorID, KELVO_SIZE* pcbProcessorID,
                                 char* pszDiskDriveID, KELVO_SIZE* pcbDiskDriveID) {
    return SizedHardwareIdentity(MacText::FirstAdapter, pszMac, pcbMac, pszProcessorID, pcbProcessorID,
                                 pszDiskDriveID, pcbDiskDriveID);
}

int KELVO_CALL GetHardwareIDAExBuf(char* pszMacList, KELVO_SIZE* pcbMacList, char* pszProcessorID,
                                   KELVO_SIZE* pcbProcessorID, char* pszDiskDriveID, KELVO_SIZE* pcbDiskDriveID) {
    return SizedHardwareIdentity(MacText::AllAdapters, pszMacList, pcbMacList, pszProcessorID, pcbProcessorID,
                                 pszDiskDriveID, pcbDiskDriveID);
}

int KELVO_CALL GetMacIDBuf(char* pszMacList, KELVO_SIZE* pcbMacList) {
    const SizedOutput outputs[] = {{pszMacList, pcbMacList}};
    return RunSizedExport(outputs, [](CWmiConnection& connection, CString* pTexts) {
        CNetworkAdapterQuery query(&connection);
        query.GetMacAddressList(pTexts[0]);
        return KELVO_OK;
    });
}
