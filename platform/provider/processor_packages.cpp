#include "platform/provider/processor_packages.h"

#include <map>
#include <string_view>

#include "platform/provider/cpu_info.h"
#include "platform/provider/machine_text.h"

namespace kelvo_com {

namespace {

const char kCpuFolder[] = "sys/devices/system/cpu";
const char kCpuInfoFile[] = "proc/cpuinfo";

// cpu0, cpu1, ... (not cpufreq, cpuidle).
std::optional<long long> CpuNumber(const std::string& name) {
    if (name.size() <= 3 || name.compare(0, 3, "cpu") != 0) return std::nullopt;
    return ParseDecimal(std::string_view(name).substr(3));
}

Topology ReadTopology(const MachineRoot& root) {
    Topology topology;
    const MachineFolder cpus = root.Folder(kCpuFolder);
    for (const std::string& name : cpus.List()) {
        const std::optional<long long> cpu = CpuNumber(name);
        if (!cpu) continue;
        std::optional<long long> package;
        if (auto text = cpus.ReadText(name + "/topology/physical_package_id")) {
            package = ParseSignedDecimal(*text);
            if (package && *package < 0) package.reset();
        }
        // Two folders of one number ("cpu1", "cpu01"): the last package
        // given counts.
        std::optional<long long>& known = topology[*cpu];
        if (package) known = package;
    }
    return topology;
}

CpuInfo ReadCpuInfo(const MachineRoot& root, const Topology& topology) {
    CpuInfoParser parser(topology);
    bool complete = true;
    const bool read = root.ReadPieces(kCpuInfoFile, MachineRoot::kDefaultLimit,
                                      [&](std::string_view piece, bool fromProcfs) {
                                          complete = parser.Feed(piece, fromProcfs);
                                          return complete;
                                      });
    // A file that cannot be read whole tells nothing, as with any other file.
    if (!read) return CpuInfo();
    if (complete) parser.Finish();
    return std::move(parser.Info());
}

}  // namespace

std::vector<ProcessorPackage> ReadProcessorPackages(const MachineRoot& root) {
    const Topology topology = ReadTopology(root);
    const CpuInfo info = ReadCpuInfo(root, topology);

    // Every logical processor either source knows, with its package: the
    // topology's physical_package_id first (-1 means "not known"), then
    // cpuinfo's "physical id", else the one package of a simple machine.
    std::map<long long, long long> packageOfCpu;
    for (const auto& entry : info.cpus) packageOfCpu[entry.first] = entry.second.physicalId.value_or(0);
    for (const auto& [cpu, package] : topology) {
        if (package) {
            packageOfCpu[cpu] = *package;
        } else if (packageOfCpu.find(cpu) == packageOfCpu.end()) {
            packageOfCpu[cpu] = 0;
        }
    }

    // Each package described by its lowest-numbered processor that cpuinfo
    // describes, or by cpuinfo's lines before the first processor.
    std::map<long long, ProcessorPackage> packages;
    for (const auto& [cpu, packageId] : packageOfCpu) {
        ProcessorPackage& package = packages[packageId];
        package.packageId = packageId;
        const auto described = info.cpus.find(cpu);
        if (described == info.cpus.end()) continue;
        if (!package.modelName) package.modelName = described->second.modelName;
        if (!package.vendorId) package.vendorId = described->second.vendorId;
    }

    std::vector<ProcessorPackage> result;
    for (auto& entry : packages) {
        ProcessorPackage& package = entry.second;
        if (!package.modelName) package.modelName = info.global.modelName;
        if (!package.vendorId) package.vendorId = info.global.vendorId;
        result.push_back(std::move(package));
    }
    return result;
}

}  // namespace kelvo_com
