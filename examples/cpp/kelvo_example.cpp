// A C++ host of Kelvo: GetHardwareID with Kelvo's CString, which comes from
// the MFC-style layer that Kelvo::kelvo links. Prints what `kelvo-id` prints.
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
    return 0;
}
