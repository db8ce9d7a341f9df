#include "platform/provider/processor_packages.h"

#include <map>
#include <string_view>

#include "platform/provider/machine_text.h"

namespace kelvo_com {

namespace {

const char kCpuFolder[] = "sys/devices/system/cpu";

// What cpuinfo says about one logical processor.
struct CpuInfoEntry {
    std::optional<long long> physicalId;
    std::optional<std::string> modelName;
    std::optional<std::string> vendorId;
};

struct CpuInfo {
    std::map<long long, CpuInfoEntry> cpus;  // by "processor" number
    CpuInfoEntry global;                     // lines before the first "processor" (s390, old ARM)
};

// "key<tabs> : value" lines; a "processor : <n>" line starts the entry of
// logical processor n. The lines are looked at in place: cpuinfo holds some
// thirty lines per logical processor, and only a few are kept.
CpuInfo ParseCpuInfo(std::string_view text) {
    CpuInfo info;
    CpuInfoEntry* current = &info.global;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;

        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = TrimBlanksView(line.substr(0, colon));
        const std::string_view value = TrimBlanksView(line.substr(colon + 1));
        if (key == "processor") {
            if (const std::optional<long long> number = ParseDecimal(value)) {
                current = &info.cpus[*number];
                continue;
            }
        }
        if (key == "physical id") {
            current->physicalId = ParseDecimal(value);
        } else if (key == "model name" && !value.empty()) {
            current->modelName = std::string(value);
        } else if (key == "vendor_id" && !value.empty()) {
            current->vendorId = std::string(value);
        }
    }
    return info;
}

// cpu0, cpu1, ... (not cpufreq, cpuidle).
std::optional<long long> CpuNumber(const std::string& name) {
    if (name.size() <= 3 || name.compare(0, 3, "cpu") != 0) return std::nullopt;
    return ParseDecimal(name.substr(3));
}

}  // namespace

std::vector<ProcessorPackage> ReadProcessorPackages(const MachineRoot& root) {
    CpuInfo info;
    if (const std::optional<std::string> text = root.ReadText("proc/cpuinfo")) info = ParseCpuInfo(*text);

    // Every logical processor either source knows, with its package: the
    // topology's physical_package_id first (-1 means "not known"), then
    // cpuinfo's "physical id", else the one package of a simple machine.
    std::map<long long, long long> packageOfCpu;
    for (const auto& entry : info.cpus) packageOfCpu[entry.first] = entry.second.physicalId.value_or(0);
    const MachineFolder cpus = root.Folder(kCpuFolder);
    for (const std::string& name : cpus.List()) {
        const std::optional<long long> cpu = CpuNumber(name);
        if (!cpu) continue;
        std::optional<long long> package;
        if (auto text = cpus.ReadText(name + "/topology/physical_package_id")) {
            package = ParseSignedDecimal(*text);
            if (package && *package < 0) package.reset();
        }
        if (package) {
            packageOfCpu[*cpu] = *package;
        } else if (packageOfCpu.find(*cpu) == packageOfCpu.end()) {
            packageOfCpu[*cpu] = 0;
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
