// A C++ host of Kelvo: GetHardwareID with Kelvo's CString, which comes from
// the MFC-style layer that Kelvo::kelvo links, and the machine kind. Prints
// what `kelvo-id` prints.
#include <kelvo.h>

#include <cstdio>

int main() {
    CString mac, processorId, diskDriveId;
    if (!GetHardwareID(mac, processorId, diskDriveId)) {
        std::fprintf(stderr, "kelvo_example: no WMI connection on this thread\n");
        return 1;
    }
    std::printf("MAC: %s\nProcessor ID: %s\nDisk drive ID: %s\n", mac.GetString(), processorId.GetString(),
                diskDriveId.GetString());

    // Where the identity comes from; KELVO_KIND_SIZE holds either text.
    char virtualMachine[KELVO_KIND_SIZE], container[KELVO_KIND_SIZE];
    KELVO_SIZE cbVirtualMachine = sizeof virtualMachine, cbContainer = sizeof container;
    unsigned flags = 0;
    const int result = KelvoGetMachineKind(virtualMachine, &cbVirtualMachine, container, &cbContainer, &flags);
    if (result != KELVO_OK) {
        std::fprintf(stderr, "kelvo_example: KelvoGetMachineKind gave %d\n", result);
        return 1;
    }
    std::printf("Virtual machine: %s\nContainer: %s\nUser namespace: %s\nSystem call filter: %s\n", virtualMachine,
                container, (flags & KELVO_KIND_USER_NAMESPACE) ? "yes" : "no",
                (flags & KELVO_KIND_SYSCALL_FILTER) ? "yes" : "no");
    return 0;
}
