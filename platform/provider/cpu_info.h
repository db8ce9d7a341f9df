// Reading proc/cpuinfo: what it says of each logical processor, parsed as
// the file is read, so that the reading can stop once it has told all the
// processor packages need.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/com_export.h"

namespace kelvo_com {

// The fields of an Arm processor's Main ID Register as the arm64 kernel
// writes them, each as its text (arm_main_id.h reads them).
struct ArmIdFields {
    std::optional<std::string> implementer;   // "CPU implementer"
    std::optional<std::string> architecture;  // "CPU architecture"
    std::optional<std::string> variant;       // "CPU variant"
    std::optional<std::string> part;          // "CPU part"
    std::optional<std::string> revision;      // "CPU revision"

    bool Complete() const { return implementer && architecture && variant && part && revision; }
};

// What cpuinfo says about one logical processor.
struct CpuInfoEntry {
    std::optional<long long> physicalId;
    std::optional<std::string> modelName;
    std::optional<std::string> vendorId;
    ArmIdFields arm;
};

struct CpuInfo {
    std::map<long long, CpuInfoEntry> cpus;  // by "processor" number
    CpuInfoEntry global;                     // lines before the first "processor" (s390, old ARM)
};

// The package of every cpu<n> folder of the topology; nothing for one whose
// physical_package_id is missing, unreadable or -1 ("not known").
using Topology = std::map<long long, std::optional<long long>>;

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
// An Arm processor's entry has no name or vendor: its Main ID fields
// describe its package.
class KELVO_COM_API CpuInfoParser {
public:
    explicit CpuInfoParser(const Topology& topology);

    // A parser that reads procfs's file only up to the end of one
    // processor's entry (the entries come in rising order, so none after it
    // is that processor's), and any other file whole.
    struct OnlyProcessor {
        long long cpu;
    };
    explicit CpuInfoParser(OnlyProcessor only);

    // It points into itself (the entry being read).
    CpuInfoParser(const CpuInfoParser&) = delete;
    CpuInfoParser& operator=(const CpuInfoParser&) = delete;

    // Takes the next piece of the file; false once enough has been read.
    bool Feed(std::string_view piece, bool fromProcfs);

    // The text after the last line feed, once the whole file is read.
    void Finish();

    CpuInfo& Info() { return m_info; }

private:
    // Which of the two texts a package still lacks.
    struct Wanted {
        bool modelName = true;
        bool vendorId = true;
    };

    // False when the line starts an entry and every package is described.
    bool ParseLine(std::string_view line);
    // The entry before cpu is complete now; false when that leaves no
    // package to describe.
    bool StartEntry(long long cpu);

    const Topology& m_topology;
    std::optional<long long> m_onlyProcessor;  // ForProcessor's
    CpuInfo m_info;
    CpuInfoEntry* m_current = &m_info.global;
    std::string m_partial;  // a line split between two pieces
    bool m_mayStop = true;
    std::optional<long long> m_lastCpu;
    std::map<long long, Wanted> m_unnamed;  // the packages not yet described, by package id
};

}  // namespace kelvo_com
