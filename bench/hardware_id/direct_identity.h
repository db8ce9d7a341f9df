// The three identifiers GetHardwareIDA returns, read straight from sysfs and
// CPUID with plain buffers and open/read/close: no COM, no WMI objects, no
// UTF-16 and no std::string. It reads the files the machine provider needs
// to reach the same three values and no others, stopping at the first
// source that answers, so its time is the floor a whole GetHardwareIDA call
// is measured against.
#pragma once

#include <cstddef>

struct DirectIdentity {
    // Each empty when the machine gives no value, as GetHardwareIDA leaves
    // it (its processor and disk texts are the decoded, plain ones).
    char mac[18];           // "02:FC:00:00:00:01"
    char processorId[17];   // "178BFBFD00A00F11"
    char diskDriveId[512];  // "SCSI\DISK&VEN_RED_HAT&PROD_VIRTIO\2416633893460932"
};

// How the files are reached. FullPaths opens every file by its whole path,
// the plainest reading there is. OpenFolders opens a folder once and its
// files relative to it, as the machine provider does, which skips walking
// the path again for each file: the floor for the provider's own way of
// reading.
enum class FileAccess { FullPaths, OpenFolders };

// Reads the identifiers of the machine under "/"; false when a text does not
// fit its buffer.
bool ReadDirectIdentity(FileAccess access, DirectIdentity* identity);
