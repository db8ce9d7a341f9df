// Two whole Arm machines as trees, through the exports, with no CPUID: a
// Raspberry Pi 4 (a device tree, no DMI, its Ethernet on the platform bus,
// an SD card) and an Ampere Altra server (UEFI with SMBIOS, its adapter and
// NVMe disk on PCI). Each row gives the identity texts, the machine kind
// and the parts of the fingerprint the machine has.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exports/kelvo.h"
#include "platform/provider/machine_provider.h"
#include "tests/encoding/reference_base64.h"
#include "tests/fakes/scripted_provider.h"
#include "tests/provider/machine_tree.h"
#include "tests/provider/sysfs_devices.h"

namespace kelvo_test {
namespace {

using namespace std::string_literals;

// An interface below a device folder of sys/devices, as its driver's bus
// puts it there.
void AddAdapter(MachineTree& tree, const std::string& device, const std::string& name, int ifindex,
                const std::string& address, bool up) {
    const std::string folder = "sys/devices/" + device + "/net/" + name;
    tree.File(folder + "/ifindex", std::to_string(ifindex) + "\n");
    tree.File(folder + "/type", "1\n");
    tree.File(folder + "/address", address + "\n");
    tree.File(folder + "/addr_assign_type", "0\n");
    tree.File(folder + "/flags", up ? "0x1003\n" : "0x1002\n");
    tree.Link(folder + "/device", "../..");
    tree.Link("sys/class/net/" + name, "../../devices/" + device + "/net/" + name);
}

std::string ArmEntry(int cpu, const std::string& variant, const std::string& part, const std::string& revision) {
    return "processor\t: " + std::to_string(cpu) +
           "\nBogoMIPS\t: 50.00\nFeatures\t: fp asimd evtstrm aes pmull sha1 sha2 crc32 atomics cpuid\n"
           "CPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: " + variant + "\nCPU part\t: " + part +
           "\nCPU revision\t: " + revision + "\n\n";
}

// The processors of one package, with their Main ID Register in sysfs when
// midr is given.
void AddProcessors(MachineTree& tree, int count, const std::string& midr, const std::string& cpuinfo) {
    const std::string list = "0-" + std::to_string(count - 1) + "\n";
    tree.File("sys/devices/system/cpu/present", list);
    for (int cpu = 0; cpu < count; ++cpu) {
        const std::string folder = "sys/devices/system/cpu/cpu" + std::to_string(cpu);
        tree.File(folder + "/topology/package_cpus_list", list);
        tree.File(folder + "/topology/physical_package_id", "0\n");
        if (!midr.empty()) tree.File(folder + "/regs/identification/midr_el1", midr + "\n");
    }
    tree.File("proc/cpuinfo", cpuinfo);
}

// procfs of a process in the machine's first user namespace.
void AddProcess(MachineTree& tree) {
    tree.Link("proc/self/ns/user", "user:[4026531837]");
    tree.File("proc/self/status", "Name:\tkelvo\nTracerPid:\t0\n");
}

void RaspberryPi4(MachineTree& tree) {
    AddProcess(tree);
    AddAdapter(tree, "platform/scb/fd580000.ethernet", "eth0", 2, "dc:a6:32:4b:00:01", true);
    AddAdapter(tree, "platform/soc/fe300000.mmcnr/mmc_host/mmc1/mmc1:0001/mmc1:0001:1", "wlan0", 3,
               "dc:a6:32:4b:00:02", false);
    AddDisk(tree, {"mmcblk0", "platform/emmc2bus/fe340000.mmc/mmc_host/mmc0/mmc0:aaaa",
                   {{"type", "SD\n"}, {"name", "SD32G\n"}, {"serial", "0x1234abcd\n"}, {"manfid", "0x000003\n"},
                    {"oemid", "0x5344\n"}, {"hwrev", "0x8\n"}, {"fwrev", "0x0\n"}},
                   {{"dev", "179:0\n"}, {"size", "62333952\n"}}, ""});
    // Cortex-A72 r0p3; the kernel of Raspberry Pi OS adds the board's lines
    // at the end of cpuinfo. Its kernels show the register in sysfs too.
    std::string cpuinfo;
    for (int cpu = 0; cpu < 4; ++cpu) cpuinfo += ArmEntry(cpu, "0x0", "0xd08", "3");
    cpuinfo += "Hardware\t: BCM2835\nRevision\t: c03111\nSerial\t\t: 100000002b3c4d5e\n"
               "Model\t\t: Raspberry Pi 4 Model B Rev 1.1\n";
    AddProcessors(tree, 4, "0x00000000410fd083", cpuinfo);
    tree.File("proc/device-tree/compatible", "raspberrypi,4-model-b\0brcm,bcm2711\0"s);
    tree.File("proc/device-tree/model", "Raspberry Pi 4 Model B Rev 1.1\0"s);
    tree.File("etc/machine-id", "6f0b3e1d2c4a4b5e9d8c7b6a5f4e3d2c\n");
}

void AmpereAltraServer(MachineTree& tree) {
    AddProcess(tree);
    AddAdapter(tree, "pci0004:00/0004:00:01.0/0004:01:00.0", "enP4p1s0f0np0", 2, "0c:42:a1:4b:00:10", true);
    AddAdapter(tree, "pci0004:00/0004:00:01.0/0004:01:00.1", "enP4p1s0f1np1", 3, "0c:42:a1:4b:00:11", false);
    const std::string nvme = "pci000c:00/000c:00:01.0/000c:01:00.0/nvme/nvme0";
    AddDisk(tree, {"nvme0n1", nvme,
                   {{"model", "SAMSUNG MZ1LB960HAJQ-00007               \n"},
                    {"serial", "S435NE0M123456      \n"},
                    {"firmware_rev", "EDA7602Q\n"}},
                   {{"dev", "259:0\n"}, {"wwid", "eui.36344730526012340025384500000001\n"}}, nvme + "/nvme0n1"});
    // Neoverse N1 r3p1, from ACPI: no device tree, the topology's package
    // numbered. No cpuinfo read is needed beside the register.
    std::string cpuinfo;
    for (int cpu = 0; cpu < 8; ++cpu) cpuinfo += ArmEntry(cpu, "0x3", "0xd0c", "1");
    AddProcessors(tree, 8, "0x00000000413fd0c1", cpuinfo);
    const char* const dmi[][2] = {
        {"sys_vendor", "WIWYNN"}, {"product_name", "Mt.Jade"}, {"product_version", "1.0"},
        {"board_vendor", "WIWYNN"}, {"bios_vendor", "Ampere(TM)"}, {"bios_version", "2.10.20230517"},
        {"product_uuid", "5a0b1c2d-3e4f-5061-7283-94a5b6c7d8e9"},
    };
    for (const auto& [attribute, text] : dmi) {
        tree.File("sys/devices/virtual/dmi/id/" + std::string(attribute), std::string(text) + "\n");
    }
    tree.Link("sys/class/dmi/id", "../../devices/virtual/dmi/id");
    // SMBIOS type 0 of bare metal: Extension Byte 2 without bit 4.
    std::string bios(0x18, '\0');
    bios[1] = 0x18;
    bios[0x13] = 0x0D;
    tree.File("sys/firmware/dmi/entries/0-0/raw", bios + "Ampere(TM)\0\0"s);
    tree.File("etc/machine-id", "0b2c9d4e8f7a41c3b5d6e7f8091a2b3c\n");
}

struct ArmMachine {
    const char* name;
    void (*build)(MachineTree& tree);
    const char* macList;
    const char* processorId;
    const char* diskId;
    const char* virtualMachine;
    unsigned fingerprintParts;  // KELVO_PART_ bits
};

std::ostream& operator<<(std::ostream& out, const ArmMachine& machine) { return out << machine.name; }

class ArmMachines : public ::testing::TestWithParam<ArmMachine> {};

TEST_P(ArmMachines, GiveTheirIdentityKindAndFingerprint) {
    const ArmMachine& machine = GetParam();
    MachineTree tree;
    machine.build(tree);
    kelvo_com::MachineProvider provider(tree.Root(), NoCpuid());
    ScopedProviderInstall install(provider);

    std::vector<char> texts[3];
    KELVO_SIZE sizes[3] = {4096, 4096, 4096};
    for (auto& text : texts) text.assign(4096, '\0');
    ASSERT_EQ(KELVO_OK, GetHardwareIDAExBuf(texts[0].data(), &sizes[0], texts[1].data(), &sizes[1], texts[2].data(),
                                            &sizes[2]));
    EXPECT_EQ(std::string(texts[0].data()), machine.macList);
    EXPECT_EQ(std::string(texts[1].data()), encoding_test::CoderText(machine.processorId)) << machine.processorId;
    EXPECT_EQ(std::string(texts[2].data()), encoding_test::CoderText(machine.diskId)) << machine.diskId;

    char virtualMachine[KELVO_KIND_SIZE], container[KELVO_KIND_SIZE];
    KELVO_SIZE cbVirtualMachine = sizeof virtualMachine, cbContainer = sizeof container;
    unsigned flags = 0xDEAD;
    ASSERT_EQ(KELVO_OK, KelvoGetMachineKind(virtualMachine, &cbVirtualMachine, container, &cbContainer, &flags));
    EXPECT_STREQ(virtualMachine, machine.virtualMachine);
    EXPECT_STREQ(container, "none");
    // A machine tree is no procfs: nothing in it proves the first user
    // namespace or the want of a filter.
    EXPECT_EQ(flags, KELVO_KIND_USER_NAMESPACE | KELVO_KIND_SYSCALL_FILTER);

    static const char kKey[] = "an application's key";
    std::vector<char> fingerprint(KELVO_FINGERPRINT_SIZE(4));
    KELVO_SIZE cbFingerprint = static_cast<KELVO_SIZE>(fingerprint.size());
    ASSERT_EQ(KELVO_OK, KelvoGetFingerprint(kKey, sizeof kKey - 1, fingerprint.data(), &cbFingerprint));
    unsigned present = 0, matched = 0;
    int verdict = -1;
    ASSERT_EQ(KELVO_OK, KelvoCompareFingerprints(fingerprint.data(), fingerprint.data(), &present, &matched, &verdict));
    EXPECT_EQ(present, machine.fingerprintParts) << fingerprint.data();
    EXPECT_EQ(matched, present);
    EXPECT_EQ(verdict, KELVO_VERDICT_UNSURE) << "no same machine from what may be a user namespace";
}

INSTANTIATE_TEST_SUITE_P(
    ArmMachine, ArmMachines,
    ::testing::Values(
        // No DMI: no system UUID, and no SMBIOS to call it virtual; the
        // device tree names a board, no hypervisor. wlan0 is down.
        ArmMachine{"raspberry_pi_4", RaspberryPi4, "DC:A6:32:4B:00:01", "00000000410FD083",
                   "SD\\VID_03&OID_5344&PID_SD32G&REV_8.0\\0X1234ABCD", "none",
                   KELVO_PART_MAC | KELVO_PART_PROCESSOR | KELVO_PART_DISK | KELVO_PART_OS},
        // SMBIOS read as root: the UUID gives s, and the BIOS's bit says
        // bare metal.
        ArmMachine{"ampere_altra_server", AmpereAltraServer, "0C:42:A1:4B:00:10", "00000000413FD0C1",
                   "SCSI\\DISK&VEN_NVME&PROD_SAMSUNG_MZ1LB960\\S435NE0M123456", "none",
                   KELVO_PART_MAC | KELVO_PART_PROCESSOR | KELVO_PART_DISK | KELVO_PART_SYSTEM | KELVO_PART_OS}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvo_test
