// The processor packages (sockets) of the machine, from the CPU topology in
// sys/devices/system/cpu and from proc/cpuinfo. Windows gives one
// Win32_Processor per package, not per core or thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/provider/machine_root.h"

namespace kelvo_com {

struct ProcessorPackage {
    long long packageId = 0;
    std::optional<std::string> modelName;  // "model name" of cpuinfo
    std::optional<std::string> vendorId;   // "vendor_id" of cpuinfo
};

// The packages by package id; none when neither source shows a processor.
std::vector<ProcessorPackage> ReadProcessorPackages(const MachineRoot& root);

}  // namespace kelvo_com
