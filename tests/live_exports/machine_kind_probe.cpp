// Prints what KelvoGetMachineKind and GetMacIDBuf give where it runs, in
// one line: "<virtual machine> <container> <flags> <MAC list>". The live
// machine-kind tests run it in namespaces of their own.
#include <cstdio>
#include <vector>

#include "exports/kelvo.h"

int main() {
    char virtualMachine[KELVO_KIND_SIZE], container[KELVO_KIND_SIZE];
    KELVO_SIZE cbVirtualMachine = sizeof virtualMachine, cbContainer = sizeof container;
    unsigned flags = 0;
    int result = KelvoGetMachineKind(virtualMachine, &cbVirtualMachine, container, &cbContainer, &flags);
    if (result != KELVO_OK) {
        std::printf("KelvoGetMachineKind result %d\n", result);
        return 1;
    }
    std::vector<char> macList(1 << 20);
    KELVO_SIZE cbMacList = static_cast<KELVO_SIZE>(macList.size());
    result = GetMacIDBuf(macList.data(), &cbMacList);
    if (result != KELVO_OK) {
        std::printf("GetMacIDBuf result %d\n", result);
        return 1;
    }
    std::printf("%s %s %u %s\n", virtualMachine, container, flags, macList.data());
    return 0;
}
