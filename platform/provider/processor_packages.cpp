#include "platform/provider/processor_packages.h"

#include <algorithm>
#include <map>
#include <utility>
#include <string_view>

#include "platform/ascii_text.h"
#include "platform/provider/arm_main_id.h"
#include "platform/provider/machine_text.h"

namespace kelvo_com {

namespace {

const char kCpuFolder[] = "sys/devices/system/cpu";
const char kCpuInfoFile[] = "proc/cpuinfo";

// cpu0, cpu1, ... (not cpufreq, cpuidle).
std::optional<long long> CpuNumber(const std::string& name) {
    if (name.size() <= 3 || !StartsWith(name, "cpu")) return std::nullopt;
    return ParseDecimal(std::string_view(name).substr(3));
}

// The package of one processor folder; nothing when it is missing,
// unreadable or -1 ("not known").
std::optional<long long> PackageId(const MachineFolder& cpus, const std::string& name) {
    const std::optional<std::string> text = cpus.ReadText(name + "/topology/physical_package_id");
    if (!text) return std::nullopt;
    std::optional<long long> package = ParseSignedDecimal(*text);
    if (package && *package < 0) package.reset();
    return package;
}

using CpuRanges = std::vector<std::pair<long long, long long>>;

// The processors that share a package with the processor of this folder.
std::optional<CpuRanges> PackageList(const MachineFolder& cpus, const std::string& name) {
    for (const char* list : {"/topology/package_cpus_list", "/topology/core_siblings_list"}) {
        if (const std::optional<std::string> text = cpus.ReadText(name + list)) return ParseCpuList(*text);
    }
    return std::nullopt;
}

bool InRanges(long long cpu, const CpuRanges& ranges) {
    for (const auto& range : ranges) {
        if (cpu >= range.first && cpu <= range.second) return true;
    }
    return false;
}

// No machine has more logical processors than this; a "present" list that
// names more is not believed.
constexpr long long kMostProcessors = 1 << 16;

// The logical processors by number: those the kernel lists as present (each
// has its cpu<n> folder), else the cpu<n> folders themselves.
std::vector<long long> ListProcessors(const MachineFolder& cpus) {
    std::vector<long long> processors;
    if (const std::optional<std::string> text = cpus.ReadText("present")) {
        if (const std::optional<CpuRanges> ranges = ParseCpuList(*text)) {
            // Counted only as far as the bound, so that no list of ranges
            // (each up to 18 digits) makes the count overflow.
            long long count = 0;
            for (const auto& range : *ranges) {
                count += range.second - range.first + 1;
                if (count > kMostProcessors) break;
            }
            if (count > 0 && count <= kMostProcessors) {
                processors.reserve(static_cast<std::size_t>(count));
                for (const auto& range : *ranges) {
                    for (long long cpu = range.first; cpu <= range.second; ++cpu) processors.push_back(cpu);
                }
                std::sort(processors.begin(), processors.end());
                processors.erase(std::unique(processors.begin(), processors.end()), processors.end());
                return processors;
            }
        }
    }
    for (const std::string& name : cpus.List()) {
        if (const std::optional<long long> cpu = CpuNumber(name)) processors.push_back(*cpu);
    }
    std::sort(processors.begin(), processors.end());
    processors.erase(std::unique(processors.begin(), processors.end()), processors.end());
    return processors;
}

bool CoversAll(const CpuRanges& ranges, const std::vector<long long>& processors) {
    for (long long cpu : processors) {
        if (!InRanges(cpu, ranges)) return false;
    }
    return true;
}

std::string FolderOf(long long cpu) { return "cpu" + std::to_string(cpu); }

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

// An Arm processor has no vendor_id: its package's vendor is the
// implementer of the Main ID Register of its lowest-numbered processor,
// from that processor's sysfs file, else from its cpuinfo entry.
std::optional<std::string> ArmImplementer(const MachineRoot& root, const CpuInfo& info,
                                          const std::map<long long, long long>& packageOfCpu, long long packageId) {
    for (const auto& [cpu, package] : packageOfCpu) {
        if (package != packageId) continue;
        std::optional<uint64_t> mainId = ReadMainIdFile(root, cpu);
        if (!mainId) {
            const auto described = info.cpus.find(cpu);
            if (described != info.cpus.end()) mainId = MainIdFromCpuInfo(described->second.arm);
        }
        if (!mainId) return std::nullopt;
        return ImplementerName(*mainId);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::pair<long long, long long>>> ParseCpuList(const std::string& text) {
    std::vector<std::pair<long long, long long>> ranges;
    const std::string_view list = TrimBlanksView(text);
    if (list.empty()) return ranges;  // a package with no processor online
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view item = list.substr(start, end - start);
        const std::size_t dash = item.find('-');
        const std::optional<long long> from = ParseDecimal(item.substr(0, dash));
        const std::optional<long long> to =
            dash == std::string_view::npos ? from : ParseDecimal(item.substr(dash + 1));
        if (!from || !to || *to < *from) return std::nullopt;
        ranges.emplace_back(*from, *to);
        start = end + 1;
    }
    return ranges;
}

ProcessorLayout ReadProcessorLayout(const MachineRoot& root) {
    const MachineFolder cpus = root.Folder(kCpuFolder);
    ProcessorLayout layout;
    layout.processors = ListProcessors(cpus);
    const std::vector<long long>& processors = layout.processors;
    layout.packages.assign(processors.size(), std::nullopt);

    std::vector<bool> placed(processors.size(), false);
    for (std::size_t i = 0; i < processors.size(); ++i) {
        if (placed[i]) continue;
        placed[i] = true;
        const std::string name = FolderOf(processors[i]);
        const std::optional<CpuRanges> list = PackageList(cpus, name);
        if (i == 0 && list && CoversAll(*list, processors)) {
            layout.packages.assign(processors.size(), 0);
            return layout;
        }
        const std::optional<long long> package = PackageId(cpus, name);
        if (!package) continue;
        layout.packages[i] = package;
        if (!list) continue;
        for (std::size_t j = i + 1; j < processors.size(); ++j) {
            if (!placed[j] && InRanges(processors[j], *list)) {
                layout.packages[j] = package;
                placed[j] = true;
            }
        }
    }
    return layout;
}

std::optional<std::vector<long long>> ProcessorLayout::KnownPackages() const {
    if (processors.empty()) return std::nullopt;
    std::vector<long long> ids;
    for (const std::optional<long long>& package : packages) {
        if (!package) return std::nullopt;
        ids.push_back(*package);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

Topology ProcessorLayout::AsTopology() const {
    Topology topology;
    for (std::size_t i = 0; i < processors.size(); ++i) topology[processors[i]] = packages[i];
    return topology;
}

std::vector<ProcessorPackage> ReadProcessorPackages(const MachineRoot& root, const Topology& topology) {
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
        if (!package.vendorId) package.vendorId = ArmImplementer(root, info, packageOfCpu, package.packageId);
        result.push_back(std::move(package));
    }
    return result;
}

}  // namespace kelvo_com
