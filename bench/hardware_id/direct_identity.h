// The least reading of the facts GetHardwareIDA's three texts are made of,
// straight from sysfs and CPUID with plain buffers and open/read/close: no
// COM, no WMI objects, no UTF-16, no std::string, and no mapping to
// Windows' shapes. It reads CPUID leaf 1; type, flags, master,
// addr_assign_type and address of every network interface (and the index
// of those that qualify, to pick the first); the whole disks of sys/block,
// with the vendor, model and serial of the one whose identifier
// GetHardwareIDA keeps. Its time is the floor a whole GetHardwareIDA call is
// measured against.
#pragma once

#include <cstddef>

struct DirectIdentity {
    // Each empty when the machine gives no value.
    char mac[18];          // "02:FC:00:00:00:01", the first qualifying address
    char processorId[17];  // "178BFBFD00A00F11"
    // Of the last whole disk in disk order, as sysfs gives them (trimmed,
    // without control characters).
    char diskVendor[256];
    char diskModel[256];
    char diskSerial[256];
};

// How the files are reached. FullPaths opens every file by its whole path,
// the plainest reading there is. OpenFolders opens a folder once and its
// files relative to it, as the machine provider does, which skips walking
// the path again for each file.
enum class FileAccess { FullPaths, OpenFolders };

// Reads the facts of the machine under "/".
void ReadDirectIdentity(FileAccess access, DirectIdentity* identity);

// The least reading of GetMacIDBuf's text: the same five facts of every
// interface (type, flags, master, addr_assign_type, address), the index of
// those that qualify, their addresses by index joined by ";;;", in
// buffers made once.
struct DirectMacList {
    static constexpr std::size_t kMostAdapters = 65536;
    struct Entry {
        long long index;
        char mac[18];
    };
    Entry entries[kMostAdapters];
    std::size_t count;
    char text[kMostAdapters * 20];
};

// False when the interfaces cannot be listed or are more than the buffers
// hold.
bool ReadDirectMacList(FileAccess access, DirectMacList* list);
