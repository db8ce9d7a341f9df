// A mingw-w64 C++ host, built once with the compiler's runtime linked
// statically (-static-libgcc -static-libstdc++, as a host that ships one
// .exe is) and once the default way, with the compiler's runtime DLLs. Each
// has its own copy of the C++ runtime, none of it Kelvo's. It prints what
// `kelvo-id` prints, from GetHardwareID, and checks that it catches the
// string class's exceptions, which its own inline code throws.
//
// Exit status: 0 printed; 1 GetHardwareID gave 0, or KelvoGetMachineKind
// failed; 2 an exception of the
// string class was not caught as it should be. An exception that found no
// handler would end the program with std::terminate's status instead.
#include <kelvo.h>

#include <cstdio>
#include <exception>

namespace {

bool CatchesTheStringClassExceptions() {
    int nCaught = 0;
    try {
        CString("ab").GetAt(2);
    } catch (const CInvalidArgException&) {
        ++nCaught;
    }
    try {
        CString str("text");
        str.GetAt(-1);
    } catch (const std::invalid_argument&) {
        ++nCaught;
    }
    return nCaught == 2 && std::uncaught_exceptions() == 0;
}

}  // namespace

int main() {
    if (!CatchesTheStringClassExceptions()) return 2;
    CString mac, processorId, diskDriveId;
    if (!GetHardwareID(mac, processorId, diskDriveId)) return 1;
    std::printf("MAC: %s\nProcessor ID: %s\nDisk drive ID: %s\n", mac.GetString(), processorId.GetString(),
                diskDriveId.GetString());
    char virtualMachine[KELVO_KIND_SIZE], container[KELVO_KIND_SIZE];
    KELVO_SIZE cbVirtualMachine = sizeof virtualMachine, cbContainer = sizeof container;
    unsigned flags = 0;
    if (KelvoGetMachineKind(virtualMachine, &cbVirtualMachine, container, &cbContainer, &flags) != KELVO_OK) return 1;
    std::printf("Virtual machine: %s\nContainer: %s\nUser namespace: %s\nSystem call filter: %s\n", virtualMachine,
                container, (flags & KELVO_KIND_USER_NAMESPACE) ? "yes" : "no",
                (flags & KELVO_KIND_SYSCALL_FILTER) ? "yes" : "no");
    return 0;
}
