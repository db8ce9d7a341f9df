#include "platform/provider/processor_packages.h"

#include <map>
#include <string_view>

#include "platform/provider/machine_text.h"

namespace kelvo_com {

namespace {

const char kCpuFolder[] = "sys/devices/system/cpu";
const char kCpuInfoFile[] = "proc/cpuinfo";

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

// The package of every cpu<n> folder of the topology; nothing for one whose
// physical_package_id is missing, unreadable or -1 ("not known").
using Topology = std::map<long long, std::optional<long long>>;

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

// Parses cpuinfo as it is read: "key<tabs> : value" lines, a "processor :
// <n>" line starting the entry of logical processor n. The lines are looked
// at in place: cpuinfo holds some thirty lines per logical processor, and
// only a few are kept.
//
// The kernel writes /proc/cpuinfo anew on every read, one logical processor
// after the other, which costs a good deal per processor on a large machine
// (or a virtual one). When the topology already gives the package of every
// processor, all cpuinfo can add is the name and vendor of each package,
// and those come from the package's lowest-numbered processor that has
// them. So the reading stops once every package has both from a processor
// whose entry is complete, provided the file is the kernel's own: procfs
// lists the online processors, each once and in rising order, and each of
// them has its folder in the topology. While the entries read so far do not
// bear that out, or for any other file (a machine tree), everything is read.
class CpuInfoParser {
public:
    explicit CpuInfoParser(const Topology& topology) : m_topology(topology) {
        for (const auto& [cpu, package] : topology) {
            if (!package) {
                m_mayStop = false;  // cpuinfo's "physical id" may be needed
                break;
            }
            m_unnamed[*package] = Wanted{};
        }
        if (topology.empty()) m_mayStop = false;
    }

    // Takes the next piece of the file; false once enough has been read.
    bool Feed(std::string_view piece, bool fromProcfs) {
        if (!fromProcfs) m_mayStop = false;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = piece.find('\n', start);
            if (end == std::string_view::npos) break;
            std::string_view line = piece.substr(start, end - start);
            start = end + 1;
            if (!m_partial.empty()) {
                m_partial.append(line.data(), line.size());
                const std::string whole = std::move(m_partial);
                m_partial.clear();
                if (!ParseLine(whole)) return false;
            } else if (!ParseLine(line)) {
                return false;
            }
        }
        m_partial.append(piece.data() + start, piece.size() - start);
        return true;
    }

    // The text after the last line feed, once the whole file is read.
    void Finish() {
        const std::string last = std::move(m_partial);
        m_partial.clear();
        ParseLine(last);
    }

    CpuInfo& Info() { return m_info; }

private:
    // Which of the two texts a package still lacks.
    struct Wanted {
        bool modelName = true;
        bool vendorId = true;
    };

    // False when the line starts an entry and every package is described.
    bool ParseLine(std::string_view line) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return true;
        const std::string_view key = TrimBlanksView(line.substr(0, colon));
        const std::string_view value = TrimBlanksView(line.substr(colon + 1));
        if (key == "processor") {
            if (const std::optional<long long> number = ParseDecimal(value)) {
                if (!StartEntry(*number)) return false;
                m_current = &m_info.cpus[*number];
                return true;
            }
        }
        if (key == "physical id") {
            m_current->physicalId = ParseDecimal(value);
        } else if (key == "model name" && !value.empty()) {
            m_current->modelName = std::string(value);
        } else if (key == "vendor_id" && !value.empty()) {
            m_current->vendorId = std::string(value);
        }
        return true;
    }

    // The entry before cpu is complete now; false when that leaves no
    // package to describe.
    bool StartEntry(long long cpu) {
        if (!m_mayStop) return true;
        if ((m_lastCpu && cpu <= *m_lastCpu) || m_topology.find(cpu) == m_topology.end()) {
            m_mayStop = false;  // not the kernel's order
            return true;
        }
        if (m_lastCpu) {
            const CpuInfoEntry& done = m_info.cpus[*m_lastCpu];
            const auto wanted = m_unnamed.find(*m_topology.at(*m_lastCpu));
            if (wanted != m_unnamed.end()) {
                if (done.modelName) wanted->second.modelName = false;
                if (done.vendorId) wanted->second.vendorId = false;
                if (!wanted->second.modelName && !wanted->second.vendorId) m_unnamed.erase(wanted);
            }
        }
        m_lastCpu = cpu;
        return !m_unnamed.empty();
    }

    const Topology& m_topology;
    CpuInfo m_info;
    CpuInfoEntry* m_current = &m_info.global;
    std::string m_partial;  // a line split between two pieces
    bool m_mayStop = true;
    std::optional<long long> m_lastCpu;
    std::map<long long, Wanted> m_unnamed;  // the packages not yet described, by package id
};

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
