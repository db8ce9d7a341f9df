// KelvoGetMachineKind: which virtual machine and which container the
// identity comes from, into sized buffers.
#include "exports/kelvo.h"
#include "machine_kind/machine_kind.h"
#include "exports/sized_export_frame.h"

int KELVO_CALL KelvoGetMachineKind(char* pszVirtualMachine, KELVO_SIZE* pcbVirtualMachine, char* pszContainer,
                                   KELVO_SIZE* pcbContainer, unsigned* pfFlags) {
    if (pfFlags == nullptr) return KELVO_E_INVALID_ARGUMENT;
    const SizedOutput outputs[] = {{pszVirtualMachine, pcbVirtualMachine}, {pszContainer, pcbContainer}};
    unsigned fFlags = 0;
    const int nResult = RunSizedExport(outputs, [&fFlags](CWmiConnection& connection, CString* pTexts) -> int {
        MachineKind kind;
        const int nDecided = DecideMachineKind(connection, &kind);
        if (nDecided != KELVO_OK) return nDecided;
        pTexts[0] = VirtualMachineText(kind.virtualMachine);
        pTexts[1] = ContainerText(kind.container);
        fFlags = kind.flags;
        return KELVO_OK;
    });
    // The flags, like the texts, are written on success alone.
    if (nResult == KELVO_OK) *pfFlags = fFlags;
    return nResult;
}
