// Win32_Processor on Arm machine trees, where there is no CPUID: the
// ProcessorId is cpu0's Main ID Register (MIDR_EL1), from its sysfs file,
// else rebuilt from cpuinfo's fields as the arm64 kernel writes them, else
// absent; Manufacturer names the register's implementer. One row a source,
// and one a fault of each source, with the text each gives.
#include <cerrno>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/wbem_interfaces.h"
#include "platform/provider/machine_provider.h"
#include "platform/provider/system_call_seam.h"
#include "tests/provider/machine_tree.h"

namespace kelvo_test {
namespace {

const char kProcessor[] = "Win32_Processor";

// The five fields of an arm64 kernel's cpuinfo entry, as it writes them.
struct ArmFields {
    std::string implementer = "0x41";
    std::string architecture = "8";
    std::string variant = "0x0";
    std::string part = "0xd08";
    std::string revision = "3";
};

std::string ArmEntry(int cpu, const ArmFields& fields) {
    return "processor\t: " + std::to_string(cpu) +
           "\nBogoMIPS\t: 108.00\nFeatures\t: fp asimd evtstrm crc32 cpuid\n"
           "CPU implementer\t: " + fields.implementer + "\nCPU architecture: " + fields.architecture +
           "\nCPU variant\t: " + fields.variant + "\nCPU part\t: " + fields.part +
           "\nCPU revision\t: " + fields.revision + "\n\n";
}

std::string ArmCpuInfo(int processors, const ArmFields& fields) {
    std::string text;
    for (int cpu = 0; cpu < processors; ++cpu) text += ArmEntry(cpu, fields);
    return text;
}

std::string MidrFile(int cpu) {
    return "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/regs/identification/midr_el1";
}

// One package of four processors, as an arm64 kernel lays out the topology
// of a board whose firmware does not number its package (-1).
void AddFourProcessors(MachineTree& tree) {
    tree.File("sys/devices/system/cpu/present", "0-3\n");
    for (int cpu = 0; cpu < 4; ++cpu) {
        const std::string topology = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        tree.File(topology + "package_cpus_list", "0-3\n");
        tree.File(topology + "physical_package_id", "-1\n");
    }
}

struct ArmRow {
    const char* name;
    std::map<std::string, std::string> files;  // beside the four processors
    const char* processorId;
    const char* manufacturer;
};

std::ostream& operator<<(std::ostream& out, const ArmRow& row) { return out << row.name; }

class ArmProcessorRows : public ::testing::TestWithParam<ArmRow> {};

TEST_P(ArmProcessorRows, GiveTheMainIdRegisterOfCpu0) {
    MachineTree tree;
    AddFourProcessors(tree);
    for (const auto& [path, bytes] : GetParam().files) tree.File(path, bytes);
    const auto objects = QueryObjects(tree.Root(), kProcessor, NoCpuid());
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Show(objects[0], "ProcessorId"), GetParam().processorId);
    EXPECT_EQ(Show(objects[0], "Manufacturer"), GetParam().manufacturer);
    EXPECT_EQ(Show(objects[0], "Name"), "(null)") << "an arm64 kernel names no model";
}

// Cortex-A72 r0p3 (a Raspberry Pi 4): 0x410FD083.
const ArmFields kCortexA72;

ArmFields With(std::string ArmFields::*field, std::string value) {
    ArmFields fields;
    fields.*field = std::move(value);
    return fields;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ArmProcessorRows,
    ::testing::Values(
        // The register itself outranks cpuinfo, which says something else
        // here on purpose.
        ArmRow{"sysfs_register",
               {{MidrFile(0), "0x00000000410fd083\n"},
                {"proc/cpuinfo", ArmCpuInfo(4, With(&ArmFields::part, "0xd0b"))}},
               "00000000410FD083", "Arm Limited"},
        ArmRow{"rebuilt_from_cpuinfo", {{"proc/cpuinfo", ArmCpuInfo(4, kCortexA72)}}, "00000000410FD083",
               "Arm Limited"},
        // A Raspberry Pi kernel adds the board's lines after the last entry.
        ArmRow{"cpuinfo_with_a_boards_lines",
               {{"proc/cpuinfo", ArmCpuInfo(4, kCortexA72) +
                                     "Hardware\t: BCM2835\nRevision\t: c03111\nSerial\t\t: 100000002b3c4d5e\n"
                                     "Model\t\t: Raspberry Pi 4 Model B Rev 1.1\n"}},
               "00000000410FD083", "Arm Limited"},
        // Neoverse N1 r3p1 (Graviton2, Ampere Altra): variant and revision
        // in their fields.
        ArmRow{"neoverse_n1",
               {{"proc/cpuinfo",
                 ArmCpuInfo(4, ArmFields{"0x41", "8", "0x3", "0xd0c", "1"})}},
               "00000000413FD0C1", "Arm Limited"},
        ArmRow{"ampere_one",
               {{MidrFile(0), "0x00000000c01fac30\n"}, {"proc/cpuinfo", ArmCpuInfo(4, {"0xc0", "8", "0x1", "0xac3", "0"})}},
               "00000000C01FAC30", "Ampere Computing"},
        ArmRow{"apple_m1_under_asahi", {{"proc/cpuinfo", ArmCpuInfo(4, {"0x61", "8", "0x1", "0x022", "1"})}},
               "00000000611F0221", "Apple Inc."},
        ArmRow{"an_implementer_no_list_names", {{"proc/cpuinfo", ArmCpuInfo(4, With(&ArmFields::implementer, "0x00"))}},
               "00000000000FD083", "(null)"},
        // big.LITTLE: cpu0 is a Cortex-A55 r2p0, cpu2 and cpu3 Cortex-A76
        // r4p1; the identifier is cpu0's, from either source.
        ArmRow{"big_little_from_sysfs",
               {{MidrFile(0), "0x00000000412fd050\n"}, {MidrFile(1), "0x00000000412fd050\n"},
                {MidrFile(2), "0x00000000414fd0b1\n"}, {MidrFile(3), "0x00000000414fd0b1\n"}},
               "00000000412FD050", "Arm Limited"},
        ArmRow{"big_little_from_cpuinfo",
               {{"proc/cpuinfo", ArmEntry(0, {"0x41", "8", "0x2", "0xd05", "0"}) +
                                     ArmEntry(1, {"0x41", "8", "0x2", "0xd05", "0"}) +
                                     ArmEntry(2, {"0x41", "8", "0x4", "0xd0b", "1"}) +
                                     ArmEntry(3, {"0x41", "8", "0x4", "0xd0b", "1"})}},
               "00000000412FD050", "Arm Limited"},
        ArmRow{"neither_source", {}, "(null)", "(null)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A source that is there but not in its form: the register's file gives
// way to cpuinfo (here a Cortex-A72's, 410FD083); a field of cpuinfo that
// is not as the kernel writes it leaves the identifier absent. Numbers are
// read as the provider reads them: with or without "0x", any count of
// digits whose value fits.
INSTANTIATE_TEST_SUITE_P(
    Faults, ArmProcessorRows,
    ::testing::Values(
        ArmRow{"register_without_0x_and_leading_zeros",
               {{MidrFile(0), "0000000000410fd0c1\n"}, {"proc/cpuinfo", ArmCpuInfo(4, kCortexA72)}},
               "00000000410FD0C1", "Arm Limited"},
        ArmRow{"register_past_64_bits",
               {{MidrFile(0), "0x1000000000410fd0c1\n"}, {"proc/cpuinfo", ArmCpuInfo(4, kCortexA72)}},
               "00000000410FD083", "Arm Limited"},
        ArmRow{"register_empty", {{MidrFile(0), "\n"}, {"proc/cpuinfo", ArmCpuInfo(4, kCortexA72)}},
               "00000000410FD083", "Arm Limited"},
        ArmRow{"register_not_a_number", {{MidrFile(0), "0xg0000000410fd0c1\n"}}, "(null)", "(null)"},
        // Kernels before 3.19 wrote "AArch64", and the fields once for all
        // after the last processor; a 32-bit kernel writes "7".
        ArmRow{"architecture_aarch64", {{"proc/cpuinfo", ArmCpuInfo(4, With(&ArmFields::architecture, "AArch64"))}},
               "(null)", "(null)"},
        ArmRow{"architecture_7", {{"proc/cpuinfo", ArmCpuInfo(4, With(&ArmFields::architecture, "7"))}}, "(null)",
               "(null)"},
        ArmRow{"implementer_wider_than_its_field",
               {{"proc/cpuinfo", ArmCpuInfo(4, With(&ArmFields::implementer, "0x141"))}}, "(null)", "(null)"},
        ArmRow{"variant_wider_than_its_field", {{"proc/cpuinfo", ArmCpuInfo(4, With(&ArmFields::variant, "0x10"))}},
               "(null)", "(null)"},
        ArmRow{"part_wider_than_its_field", {{"proc/cpuinfo", ArmCpuInfo(4, With(&ArmFields::part, "0x1d08"))}},
               "(null)", "(null)"},
        ArmRow{"revision_past_15", {{"proc/cpuinfo", ArmCpuInfo(4, With(&ArmFields::revision, "16"))}}, "(null)",
               "(null)"},
        ArmRow{"revision_in_hexadecimal", {{"proc/cpuinfo", ArmCpuInfo(4, With(&ArmFields::revision, "0x3"))}},
               "(null)", "(null)"},
        ArmRow{"a_field_missing",
               {{"proc/cpuinfo", "processor\t: 0\nCPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x0\n"
                                 "CPU part\t: 0xd08\n\n"}},
               "(null)", "(null)"},
        // The fields are cpu0's or none: a later processor's do not stand
        // in for them.
        ArmRow{"only_a_later_processors_fields",
               {{"proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 108.00\n\n" + ArmEntry(1, kCortexA72)}}, "(null)",
               "(null)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the processor answers CPUID (x86), CPUID gives the identifier,
// whatever Arm files a tree holds: the live provider of an x86 build always
// has CPUID, that of an Arm build never.
TEST(ArmProcessor, CpuidOutranksTheMainIdRegister) {
    MachineTree tree;
    AddFourProcessors(tree);
    tree.File(MidrFile(0), "0x00000000410fd083\n");
    const auto objects = QueryObjects(tree.Root(), kProcessor, FixedLeaf1(0x000906E9u, 0xBFEBFBFFu));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Show(objects[0], "ProcessorId"), "BFEBFBFF000906E9");
}

// A two-socket Arm server: two objects with cpu0's identifier, each named
// for the implementer of its own lowest processor.
TEST(ArmProcessor, EachPackageNamesItsOwnImplementer) {
    MachineTree tree;
    tree.File("sys/devices/system/cpu/present", "0-3\n");
    for (int cpu = 0; cpu < 4; ++cpu) {
        const std::string topology = "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        tree.File(topology + "package_cpus_list", cpu < 2 ? "0-1\n" : "2-3\n");
        tree.File(topology + "physical_package_id", cpu < 2 ? "0\n" : "1\n");
    }
    tree.File(MidrFile(0), "0x00000000413fd0c1\n");
    tree.File(MidrFile(2), "0x00000000c01fac30\n");
    tree.File("proc/cpuinfo", ArmCpuInfo(4, ArmFields{"0x41", "8", "0x3", "0xd0c", "1"}));
    const auto objects = QueryObjects(tree.Root(), kProcessor, NoCpuid());
    EXPECT_EQ(ShowAll(objects, "ProcessorId"), (std::vector<std::string>{"00000000413FD0C1", "00000000413FD0C1"}));
    EXPECT_EQ(ShowAll(objects, "Manufacturer"), (std::vector<std::string>{"Arm Limited", "Ampere Computing"}));
}

// ---- Reads that fail ----

// The seam's failure, in place for one scope.
class ScopedFailure {
public:
    ScopedFailure(kelvo_com::SystemCall call, const char* path, int error) : m_failure{call, path, error} {
        kelvo_com::SetSystemCallFailure(&m_failure);
    }
    ~ScopedFailure() { kelvo_com::SetSystemCallFailure(nullptr); }
    ScopedFailure(const ScopedFailure&) = delete;
    ScopedFailure& operator=(const ScopedFailure&) = delete;

private:
    kelvo_com::SystemCallFailure m_failure;
};

struct ArmReadRow {
    const char* name;
    kelvo_com::SystemCall call;
    const char* pathSuffix;
    int error;
    bool withRegister;    // cpu0's midr_el1 is in the tree
    const char* processorId;  // nullptr: the query fails
};

// The identifier is read with the query, so a read of it that fails fails
// the query; a register's file that is not there gives way to cpuinfo.
TEST(ArmProcessor, AReadThatFailsFailsTheQuery) {
    using kelvo_com::SystemCall;
    const ArmReadRow rows[] = {
        {"the register's file, EIO", SystemCall::Open, "identification/midr_el1", EIO, true, nullptr},
        {"the register's file, EMFILE", SystemCall::Open, "identification/midr_el1", EMFILE, true, nullptr},
        {"reading the register, ENODEV", SystemCall::Read, "identification/midr_el1", ENODEV, true, nullptr},
        {"the register's file refused though its mode lets it be read", SystemCall::Open, "identification/midr_el1",
         EACCES, true, nullptr},
        {"the register's file gone as it is opened", SystemCall::Open, "identification/midr_el1", ENOENT, true,
         "00000000413FD0C1"},
        {"cpuinfo without the register, ENOMEM", SystemCall::Open, "proc/cpuinfo", ENOMEM, false, nullptr},
        {"reading cpuinfo without the register, EIO", SystemCall::Read, "proc/cpuinfo", EIO, false, nullptr},
        {"cpuinfo is not read beside the register", SystemCall::Open, "proc/cpuinfo", EIO, true, "00000000410FD083"},
    };
    for (const ArmReadRow& row : rows) {
        SCOPED_TRACE(row.name);
        MachineTree tree;
        AddFourProcessors(tree);
        if (row.withRegister) tree.File(MidrFile(0), "0x00000000410fd083\n");
        tree.File("proc/cpuinfo", ArmCpuInfo(4, ArmFields{"0x41", "8", "0x3", "0xd0c", "1"}));
        kelvo_com::MachineProvider provider(tree.Root(), NoCpuid());
        std::vector<kelvo_com::WmiObjectData> objects;
        HRESULT query;
        {
            const ScopedFailure failure(row.call, row.pathSuffix, row.error);
            query = provider.OpenConnection()->QueryClass(kProcessor, &objects);
        }
        if (row.processorId == nullptr) {
            EXPECT_EQ(query, WBEM_E_FAILED);
            continue;
        }
        ASSERT_EQ(query, WBEM_S_NO_ERROR);
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(Show(objects[0], "ProcessorId"), row.processorId);
    }
}

}  // namespace
}  // namespace kelvo_test
