// The processor packages (sockets) of the machine, from the CPU topology in
// sys/devices/system/cpu and from proc/cpuinfo. Windows gives one
// Win32_Processor per package, not per core or thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/provider/cpu_info.h"
#include "platform/provider/machine_root.h"

namespace kelvo_com {

struct ProcessorPackage {
    long long packageId = 0;
    std::optional<std::string> modelName;  // "model name" of cpuinfo
    std::optional<std::string> vendorId;   // "vendor_id" of cpuinfo; on Arm the implementer's name
};

// What the topology tells of the logical processors: their numbers (those
// sys/devices/system/cpu/present lists, else the cpu<n> folders), in rising
// order, and the package of each where it is known.
struct ProcessorLayout {
    std::vector<long long> processors;
    std::vector<std::optional<long long>> packages;  // one per processor

    // The package ids, in rising order, when the layout knows the package
    // of each of its processors; nothing when it has no processor or does
    // not know one processor's package (cpuinfo must tell then).
    std::optional<std::vector<long long>> KnownPackages() const;
    // The same as the cpuinfo parser takes it.
    Topology AsTopology() const;
};

// The topology is read by package: the package list of the lowest processor
// not yet placed (topology/package_cpus_list, core_siblings_list on older
// kernels) places every processor of its package, so that a package costs
// two files (the list and its physical_package_id) however many processors
// it has, and a machine whose first list holds every processor costs one
// (its one package's number is shown nowhere). A processor without a list
// is read on its own.
ProcessorLayout ReadProcessorLayout(const MachineRoot& root);

// The packages by package id, with their names and vendors, from the
// topology and cpuinfo; none when neither shows a processor.
std::vector<ProcessorPackage> ReadProcessorPackages(const MachineRoot& root, const Topology& topology);

// The numbers of a CPU list as the kernel writes them ("0-3,8-11", "0,2"),
// as ranges from..to; nothing for any other text.
std::optional<std::vector<std::pair<long long, long long>>> ParseCpuList(const std::string& text);

}  // namespace kelvo_com
