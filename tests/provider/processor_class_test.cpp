// Win32_Processor on machine trees, with a fixed CPUID answer.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/provider/cpuid_source.h"
#include "tests/provider/machine_tree.h"

namespace kelvo_test {
namespace {

const char kProcessor[] = "Win32_Processor";

std::string CpuInfoEntry(int processor, std::optional<int> physicalId, const std::string& vendor,
                         const std::string& model) {
    std::string text = "processor\t: " + std::to_string(processor) + "\n";
    text += "vendor_id\t: " + vendor + "\n";
    text += "cpu family\t: 6\n";
    text += "model name\t: " + model + "\n";
    if (physicalId) text += "physical id\t: " + std::to_string(*physicalId) + "\n";
    text += "flags\t\t: fpu vme de pse\n\n";
    return text;
}

void AddTopology(MachineTree& tree, int cpu, const std::string& packageId) {
    tree.File("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/physical_package_id", packageId + "\n");
}

// Two sockets of two threads each; the topology numbers the packages in the
// other order than the processors, and Windows lists sockets by number.
TEST(ProcessorClass, GivesOneObjectPerPackage) {
    MachineTree tree;
    tree.File("proc/cpuinfo", CpuInfoEntry(0, 1, "GenuineIntel", "Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz") +
                                  CpuInfoEntry(1, 1, "GenuineIntel", "Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz") +
                                  CpuInfoEntry(2, 0, "GenuineIntel", "Intel(R) Xeon(R) Gold 5120 CPU @ 2.20GHz") +
                                  CpuInfoEntry(3, 0, "GenuineIntel", "Intel(R) Xeon(R) Gold 5120 CPU @ 2.20GHz"));
    AddTopology(tree, 0, "1");
    AddTopology(tree, 1, "1");
    AddTopology(tree, 2, "0");
    AddTopology(tree, 3, "0");
    tree.Folder("sys/devices/system/cpu/cpufreq");
    tree.Folder("sys/devices/system/cpu/cpuidle");

    const auto objects = QueryObjects(tree.Root(), kProcessor, FixedLeaf1(0x000906E9u, 0xBFEBFBFFu));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(ShowAll(objects, "DeviceID"), (std::vector<std::string>{"CPU0", "CPU1"}));
    EXPECT_EQ(ShowAll(objects, "Name"), (std::vector<std::string>{"Intel(R) Xeon(R) Gold 5120 CPU @ 2.20GHz",
                                                                  "Intel(R) Xeon(R) Gold 6130 CPU @ 2.10GHz"}));
    EXPECT_EQ(ShowAll(objects, "Manufacturer"), (std::vector<std::string>{"GenuineIntel", "GenuineIntel"}));
    EXPECT_EQ(ShowAll(objects, "ProcessorId"), (std::vector<std::string>{"BFEBFBFF000906E9", "BFEBFBFF000906E9"}));
    for (const auto& object : objects) {
        EXPECT_EQ(PropertyNames(object), (std::vector<std::string>{"DeviceID", "Manufacturer", "Name", "ProcessorId"}));
    }
}

void AddPackageList(MachineTree& tree, int cpu, const std::string& list) {
    tree.File("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/package_cpus_list", list + "\n");
}

// The kernel's own layout: the present processors, and each package's list
// of processors beside its number. The packages come from the lists (a
// processor whose package someone else's list names is not read), in
// package order.
TEST(ProcessorClass, CountsPackagesFromThePackageLists) {
    MachineTree tree;
    tree.File("sys/devices/system/cpu/present", "0-3\n");
    AddTopology(tree, 0, "1");
    AddPackageList(tree, 0, "0-1");
    AddTopology(tree, 2, "0");
    AddPackageList(tree, 2, "2-3");
    // Wrong on purpose: were these read, there would be a third package.
    AddTopology(tree, 1, "7");
    AddTopology(tree, 3, "7");
    tree.File("proc/cpuinfo", CpuInfoEntry(0, 1, "GenuineIntel", "Second socket") +
                                  CpuInfoEntry(1, 1, "GenuineIntel", "Second socket") +
                                  CpuInfoEntry(2, 0, "GenuineIntel", "First socket") +
                                  CpuInfoEntry(3, 0, "GenuineIntel", "First socket"));

    const auto objects = QueryObjects(tree.Root(), kProcessor, FixedLeaf1(0x000906E9u, 0xBFEBFBFFu));
    EXPECT_EQ(ShowAll(objects, "DeviceID"), (std::vector<std::string>{"CPU0", "CPU1"}));
    EXPECT_EQ(ShowAll(objects, "Name"), (std::vector<std::string>{"First socket", "Second socket"}));
}

// One list that holds every present processor is one package: nothing more
// of the topology is read, not even the package's number.
TEST(ProcessorClass, ReadsOneListForASingleSocket) {
    MachineTree tree;
    tree.File("sys/devices/system/cpu/present", "0-7\n");
    AddPackageList(tree, 0, "0-7");
    const auto objects = QueryObjects(tree.Root(), kProcessor, FixedLeaf1(0x00A00F11u, 0x178BFBFFu));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Show(objects[0], "ProcessorId"), "178BFBFF00A00F11");
}

// cpuinfo is read for a Name or Manufacturer, when one is first read, not
// for the query: here it appears only after the query.
TEST(ProcessorClass, ReadsCpuInfoWhenANameIsFirstRead) {
    MachineTree tree;
    tree.File("sys/devices/system/cpu/present", "0-1\n");
    AddPackageList(tree, 0, "0-1");
    const auto objects = QueryObjects(tree.Root(), kProcessor, FixedLeaf1(0x000906E9u, 0xBFEBFBFFu));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Show(objects[0], "ProcessorId"), "BFEBFBFF000906E9");

    tree.File("proc/cpuinfo", CpuInfoEntry(0, 0, "AuthenticAMD", "AMD Ryzen 7 5800X 8-Core Processor") +
                                  CpuInfoEntry(1, 0, "AuthenticAMD", "AMD Ryzen 7 5800X 8-Core Processor"));
    EXPECT_EQ(Show(objects[0], "Manufacturer"), "AuthenticAMD");
    EXPECT_EQ(Show(objects[0], "Name"), "AMD Ryzen 7 5800X 8-Core Processor");
    // Once read, the values stay as they were read.
    tree.Remove("proc/cpuinfo");
    EXPECT_EQ(Show(objects[0], "Name"), "AMD Ryzen 7 5800X 8-Core Processor");
}

// Where one source is missing the other one tells the packages.
TEST(ProcessorClass, CountsPackagesFromEitherSource) {
    {
        MachineTree tree;  // cpuinfo only, as in a container without sysfs
        tree.File("proc/cpuinfo", CpuInfoEntry(0, 0, "AuthenticAMD", "AMD EPYC 7302 16-Core Processor") +
                                      CpuInfoEntry(1, 1, "AuthenticAMD", "AMD EPYC 7302 16-Core Processor"));
        EXPECT_EQ(ShowAll(QueryObjects(tree.Root(), kProcessor), "DeviceID"),
                  (std::vector<std::string>{"CPU0", "CPU1"}));
    }
    {
        MachineTree tree;  // topology only: a processor whose name nobody tells
        AddTopology(tree, 0, "0");
        AddTopology(tree, 1, "0");
        const auto objects = QueryObjects(tree.Root(), kProcessor, FixedLeaf1(0x00A00F11u, 0x178BFBFFu));
        ASSERT_EQ(objects.size(), 1u);
        EXPECT_EQ(Show(objects[0], "Name"), "(null)");
        EXPECT_EQ(Show(objects[0], "Manufacturer"), "(null)");
        EXPECT_EQ(Show(objects[0], "ProcessorId"), "178BFBFF00A00F11");
    }
    {
        MachineTree tree;  // no physical id, no topology: one package
        tree.File("proc/cpuinfo", CpuInfoEntry(0, std::nullopt, "GenuineIntel", "Intel(R) Atom(TM) CPU") +
                                      CpuInfoEntry(1, std::nullopt, "GenuineIntel", "Intel(R) Atom(TM) CPU"));
        EXPECT_EQ(QueryObjects(tree.Root(), kProcessor).size(), 1u);
    }
}

// An Arm machine: no CPUID, no vendor_id or model name in cpuinfo, and a
// topology that does not know its package (-1).
TEST(ProcessorClass, LeavesProcessorIdNullWithoutCpuid) {
    MachineTree tree;
    tree.File("proc/cpuinfo",
              "processor\t: 0\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\nCPU part\t: 0xd0c\n\n"
              "processor\t: 1\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\nCPU part\t: 0xd0c\n\n");
    AddTopology(tree, 0, "-1");
    AddTopology(tree, 1, "-1");

    const auto objects = QueryObjects(tree.Root(), kProcessor, NoCpuid());
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Show(objects[0], "DeviceID"), "CPU0");
    EXPECT_EQ(Show(objects[0], "ProcessorId"), "(null)");
    EXPECT_EQ(Show(objects[0], "Name"), "(null)");
    EXPECT_EQ(Show(objects[0], "Manufacturer"), "(null)");
}

// s390 tells the vendor once, before the processors.
TEST(ProcessorClass, TakesValuesBeforeTheFirstProcessorForAll) {
    MachineTree tree;
    tree.File("proc/cpuinfo",
              "vendor_id       : IBM/S390\n# processors    : 2\n"
              "processor 0: version = FF,  identification = 0133E8,  machine = 2964\n\n"
              "processor\t: 0\ncpu number\t: 0\n\nprocessor\t: 1\ncpu number\t: 1\n");
    const auto objects = QueryObjects(tree.Root(), kProcessor);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Show(objects[0], "Manufacturer"), "IBM/S390");
}

TEST(ProcessorClass, GivesNoObjectWithoutProcessors) {
    MachineTree tree;
    tree.File("proc/cpuinfo", "");
    tree.Folder("sys/devices/system/cpu/cpufreq");
    EXPECT_TRUE(QueryObjects(tree.Root(), kProcessor, FixedLeaf1(1, 2)).empty());
}

struct ProcessorIdCase {
    uint32_t eax;
    uint32_t edx;
    const char* processorId;
};

void PrintTo(const ProcessorIdCase& c, std::ostream* out) { *out << c.processorId; }

class ProcessorIdForm : public ::testing::TestWithParam<ProcessorIdCase> {};

// EDX first, then EAX, each as eight upper-case digits with leading zeros.
TEST_P(ProcessorIdForm, IsEdxThenEaxInUpperCaseHex) {
    MachineTree tree;
    tree.File("proc/cpuinfo", CpuInfoEntry(0, 0, "GenuineIntel", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"));
    const auto objects = QueryObjects(tree.Root(), kProcessor, FixedLeaf1(GetParam().eax, GetParam().edx));
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Show(objects[0], "ProcessorId"), GetParam().processorId);
}

INSTANTIATE_TEST_SUITE_P(ProcessorClass, ProcessorIdForm,
                         ::testing::Values(ProcessorIdCase{0x000906E9u, 0xBFEBFBFFu, "BFEBFBFF000906E9"},
                                           ProcessorIdCase{0x00000F41u, 0x00000001u, "0000000100000F41"},
                                           ProcessorIdCase{0xFFFFFFFFu, 0x00000000u, "00000000FFFFFFFF"}));

}  // namespace
}  // namespace kelvo_test
