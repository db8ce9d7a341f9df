// The machine kind on machine trees, through KelvoGetMachineKind: one row a
// case, with the files a container manager, a hypervisor or the firmware
// leaves and the CPUID leaves the processor answers. Each container signal
// is shown alone and beside the next one of the order, which it must
// outrank; each firmware vendor family, each hypervisor signature with the
// held-back Hyper-V one and the root partition, Xen's dom0 and domU, the
// device tree, the user namespace flag, and a bare machine.
#include <sys/stat.h>

#include <cerrno>

#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exports/kelvo.h"
#include "platform/provider/machine_provider.h"
#include "platform/provider/system_call_seam.h"
#include "tests/exports/machine_script.h"
#include "tests/provider/child_process.h"
#include "tests/provider/machine_tree.h"
#include "tests/fakes/scripted_provider.h"

namespace kelvo_test {
namespace {

using namespace std::string_literals;

// ---- What a row puts in its tree ----

enum class EntryKind { File, Folder };

struct Entry {
    EntryKind kind;
    std::string path;
    std::string bytes;  // a file's bytes
};

Entry File(std::string path, std::string bytes = "") { return {EntryKind::File, std::move(path), std::move(bytes)}; }
Entry Folder(std::string path) { return {EntryKind::Folder, std::move(path), ""}; }
Entry Dmi(const std::string& attribute, const std::string& text) {
    return File("sys/class/dmi/id/" + attribute, text + "\n");
}

// The SMBIOS BIOS Information structure (type 0) as the kernel shows it to
// root in sys/firmware/dmi/entries/0-0/raw: the formatted area of the given
// length (0x18 since SMBIOS 2.4), whose Extension Byte 2 is at 0x13, then
// its strings.
Entry SmbiosBios(unsigned char extensionByte2, unsigned char length = 0x18, const std::string& vendor = "EDK II") {
    std::string structure(length, '\0');
    structure[1] = static_cast<char>(length);
    structure[4] = 1;  // the vendor, string 1
    if (length > 0x13) structure[0x13] = static_cast<char>(extensionByte2);
    return File("sys/firmware/dmi/entries/0-0/raw", structure + vendor + "\0\0"s);
}

// Extension Byte 2 as firmware writes it: UEFI (bit 3) and targeted content
// distribution (bit 2), and for a virtual machine bit 4 (QEMU's with UEFI).
constexpr unsigned char kBareMetalBios = 0x0C;
constexpr unsigned char kVirtualMachineBios = 0x1C;

void Put(MachineTree& tree, const Entry& entry) {
    switch (entry.kind) {
        case EntryKind::File: tree.File(entry.path, entry.bytes); break;
        case EntryKind::Folder: tree.Folder(entry.path); break;
    }
}

// What every tree has: the status of a process
// without a tracer.
const std::vector<Entry>& Host() {
    static const std::vector<Entry> host = {
        File("proc/self/status", "Name:\tkelvo\nState:\tR (running)\nTracerPid:\t0\nSeccomp:\t0\n"),
    };
    return host;
}

// A machine tree is no procfs, so nothing in it proves the first user
// namespace or the want of a filter: both flags are set on every tree. The
// proof itself is pinned on scripted files (machine_kind_export_test.cpp)
// and on this machine's own procfs (machine_kind_live_test.cpp).
constexpr unsigned kUnprovenFlags = KELVO_KIND_USER_NAMESPACE | KELVO_KIND_SYSCALL_FILTER;

// ---- The processor ----

using Leaves = std::map<uint32_t, CpuidRegisters>;

// Bit 31 of ECX in the version leaf, which a processor sets under a hypervisor. BareProcessor
// leaves it out, and its signature must then be ignored.
constexpr uint32_t kHypervisorBit = 1u << 31;

// Builds the answer of the hypervisor leaf: the highest leaf in EAX and the twelve signature bytes
// in EBX, ECX and EDX, in that order. The text may have at most 12 characters, the size of the
// buffer; a shorter one is padded with zeros, so "KVMKVMKVM" leaves the last three bytes of EDX
// zero.
CpuidRegisters Signature(const char* text, uint32_t highestLeaf) {
    char bytes[12] = {};
    std::memcpy(bytes, text, std::strlen(text));
    CpuidRegisters leaf;
    leaf.eax = highestLeaf;
    // Copying bytes keeps the characters in memory order. On a little-endian machine "KVMK"
    // becomes 0x4B4D564B, with the first letter in the lowest byte.
    std::memcpy(&leaf.ebx, bytes, 4);
    std::memcpy(&leaf.ecx, bytes + 4, 4);
    std::memcpy(&leaf.edx, bytes + 8, 4);
    return leaf;
}

// A processor that shows the hypervisor bit and this vendor signature.
Leaves Hypervisor(const char* signature, uint32_t highestLeaf = 0x40000001u) {
    CpuidRegisters version;
    version.eax = 0x000906E9u;
    version.ecx = kHypervisorBit;
    return {{kCpuidLeafVersion, version}, {kCpuidLeafHypervisor, Signature(signature, highestLeaf)}};
}

// Hyper-V's interface; in the root partition CreatePartitions is set.
Leaves HyperV(bool rootPartition, uint32_t highestLeaf = 0x40000006u) {
    // The highest leaf tells the reader whether the features leaf may be asked at all. One row
    // passes 0x40000001 with rootPartition set and still expects "microsoft", so the features
    // stored below must not be believed when they lie beyond that limit.
    Leaves leaves = Hypervisor("Microsoft Hv", highestLeaf);
    CpuidRegisters features;
    // The two values differ in bit 0 alone: 0x2BB9 & 1 is 1, 0x2BB8 & 1 is 0.
    features.ebx = rootPartition ? 0x00002BB9u : 0x00002BB8u;  // bit 0: CreatePartitions
    leaves[kCpuidLeafHypervisorFeatures] = features;
    return leaves;
}

// A processor without a hypervisor, whose leaf 0x40000000 holds what the
// processor leaves there.
Leaves BareProcessor() {
    CpuidRegisters version;
    version.eax = 0x000906E9u;
    return {{kCpuidLeafVersion, version}, {kCpuidLeafHypervisor, Signature("KVMKVMKVM", 0x40000001u)}};
}

// ---- The rows ----

struct KindRow {
    const char* name;
    std::vector<Entry> entries;
    Leaves cpuid;
    const char* virtualMachine;
    const char* container;
    unsigned flags = kUnprovenFlags;
};

// GoogleTest prints a failing row through this operator, by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const KindRow& row) { return out << row.name; }

// Holds copies of the texts, so an answer outlives the buffers the call wrote to.
struct Answer {
    int result;
    std::string virtualMachine;
    std::string container;
    unsigned flags;
};

// Calls the export with buffers that already hold "untouched" and 0xDEAD. A call that fails
// without writing hands these back, which is how the tests on failing reads tell "wrote nothing"
// from "wrote none".
Answer AskMachineKind() {
    char virtualMachine[KELVO_KIND_SIZE] = "untouched";
    char container[KELVO_KIND_SIZE] = "untouched";
    // The sizes go in by pointer, each in a variable of its own, and start as the full capacity of
    // the buffers.
    KELVO_SIZE cbVirtualMachine = sizeof virtualMachine, cbContainer = sizeof container;
    unsigned flags = 0xDEAD;
    const int result = KelvoGetMachineKind(virtualMachine, &cbVirtualMachine, container, &cbContainer, &flags);
    return {result, virtualMachine, container, flags};
}

// Has no state of its own. Each suite instance below feeds its rows to the one test body, giving
// names such as Containers/MachineKindRows.DecideAsTheOrderSays/openvz.
class MachineKindRows : public ::testing::TestWithParam<KindRow> {};

TEST_P(MachineKindRows, DecideAsTheOrderSays) {
    const KindRow& row = GetParam();
    MachineTree tree;
    // The order matters: Host() lays the ground and the row then adds to it, replaces parts of it
    // or removes them.
    for (const Entry& entry : Host()) Put(tree, entry);
    for (const Entry& entry : row.entries) Put(tree, entry);
    // The fixed leaves take the place of the real processor's, so a row gives the same answer
    // whether the suite runs on bare metal or in a virtual machine.
    kelvo_com::MachineProvider provider(tree.Root(), FixedCpuid(row.cpuid));
    // Declared last and so destroyed first, while the provider and the tree it answers from still
    // exist.
    ScopedProviderInstall install(provider);

    const Answer answer = AskMachineKind();
    // After a failed call the texts are just the presets, so comparing them would only add noise.
    ASSERT_EQ(answer.result, KELVO_OK);
    EXPECT_EQ(answer.virtualMachine, row.virtualMachine);
    EXPECT_EQ(answer.container, row.container);
    EXPECT_EQ(answer.flags, row.flags);
}

// The tracer's process ID leads to proc/4242/comm, where a row puts the tracer's name: "proot"
// makes a container, "gdb" does not.
const char kTracedStatus[] = "Name:\tguest\nTracerPid:\t4242\nUid:\t0\t0\t0\t0\n";

// The order these rows fix is proc/vz, the kernel release, the tracer, run/host/container-manager,
// run/systemd/container, pid 1's environment, run/.containerenv, .dockerenv. A row named "before"
// holds two neighbours and expects the first. proc/bc beside proc/vz marks the OpenVZ host, which
// is no container. "oci" names no manager, so the files are asked: docker with .dockerenv,
// container-other alone. The environment's entries end in null bytes, so those literals need the s
// suffix; without it the text would stop at the first null and "HOME=/\0container=rkt" would lose
// its container entry.
INSTANTIATE_TEST_SUITE_P(
    Containers, MachineKindRows,
    ::testing::Values(
        KindRow{"openvz", {Folder("proc/vz")}, {}, "none", "openvz"},
        KindRow{"openvz_host", {Folder("proc/vz"), Folder("proc/bc")}, {}, "none", "none"},
        KindRow{"openvz_before_wsl",
                {Folder("proc/vz"), File("proc/sys/kernel/osrelease", "5.15.153.1-microsoft-standard-WSL2\n")},
                {}, "none", "openvz"},
        KindRow{"wsl2", {File("proc/sys/kernel/osrelease", "5.15.153.1-microsoft-standard-WSL2\n")}, {}, "none",
                "wsl"},
        KindRow{"wsl1", {File("proc/sys/kernel/osrelease", "4.4.0-19041-Microsoft\n")}, {}, "none", "wsl"},
        KindRow{"wsl_before_proot",
                {File("proc/sys/kernel/osrelease", "4.4.0-19041-Microsoft\n"), File("proc/self/status", kTracedStatus),
                 File("proc/4242/comm", "proot\n")},
                {}, "none", "wsl"},
        KindRow{"proot", {File("proc/self/status", kTracedStatus), File("proc/4242/comm", "proot\n")}, {}, "none",
                "proot"},
        KindRow{"a_tracer_that_is_no_proot", {File("proc/self/status", kTracedStatus), File("proc/4242/comm", "gdb\n")},
                {}, "none", "none"},
        KindRow{"proot_before_the_host_manager",
                {File("proc/self/status", kTracedStatus), File("proc/4242/comm", "proot\n"),
                 File("run/host/container-manager", "podman\n")},
                {}, "none", "proot"},
        KindRow{"host_manager", {File("run/host/container-manager", "systemd-nspawn\n")}, {}, "none",
                "systemd-nspawn"},
        KindRow{"host_manager_before_systemd",
                {File("run/host/container-manager", "systemd-nspawn\n"), File("run/systemd/container", "lxc\n")}, {},
                "none", "systemd-nspawn"},
        KindRow{"systemd_container", {File("run/systemd/container", "lxc-libvirt\n")}, {}, "none", "lxc-libvirt"},
        KindRow{"systemd_container_before_pid_one",
                {File("run/systemd/container", "lxc-libvirt\n"), File("proc/1/environ", "container=podman"s + '\0')},
                {}, "none", "lxc-libvirt"},
        KindRow{"pid_one", {File("proc/1/environ", "HOME=/\0container=rkt\0TERM=xterm\0"s)}, {}, "none", "rkt"},
        KindRow{"pid_one_before_the_files",
                {File("proc/1/environ", "container=pouch\0"s), File(".dockerenv")}, {}, "none", "pouch"},
        KindRow{"pid_one_with_an_empty_name", {File("proc/1/environ", "container=\0"s)}, {}, "none",
                "container-other"},
        KindRow{"containerenv", {File("run/.containerenv")}, {}, "none", "podman"},
        KindRow{"containerenv_before_dockerenv", {File("run/.containerenv"), File(".dockerenv")}, {}, "none",
                "podman"},
        KindRow{"dockerenv", {File(".dockerenv")}, {}, "none", "docker"},
        KindRow{"a_manager_of_no_known_kind", {File("run/systemd/container", "garden\n")}, {}, "none",
                "container-other"},
        KindRow{"oci_names_the_files", {File("run/systemd/container", "oci\n"), File(".dockerenv")}, {}, "none",
                "docker"},
        KindRow{"oci_alone", {File("run/systemd/container", "oci\n")}, {}, "none", "container-other"},
        KindRow{"an_empty_file_says_nothing", {File("run/systemd/container", ""), File(".dockerenv")}, {}, "none",
                "docker"},
        KindRow{"a_container_on_a_virtual_machine", {File(".dockerenv")}, Hypervisor("KVMKVMKVM"), "kvm", "docker"}),
    [](const auto& info) { return std::string(info.param.name); });

// Most rows have no CPUID, so the firmware strings decide alone. For Amazon the product name tells
// bare metal by ".metal" at its end or before a hyphen: m5.metal and m7i.metal-24xl give none,
// while x.metalworks stays amazon. The last three rows set the firmware against a KVM signature.
// VirtualBox and Google win over it, since both can run on KVM and the firmware says more, but
// QEMU's strings give way and the answer is kvm. Moving the CPUID check wholly before or after the
// firmware would break one side of this.
INSTANTIATE_TEST_SUITE_P(
    Firmware, MachineKindRows,
    ::testing::Values(
        KindRow{"kvm", {Dmi("product_name", "KVM"), Dmi("sys_vendor", "QEMU")}, {}, "kvm", "none"},
        KindRow{"openstack", {Dmi("product_name", "OpenStack Compute"), Dmi("sys_vendor", "OpenStack Foundation")},
                {}, "kvm", "none"},
        KindRow{"kubevirt", {Dmi("sys_vendor", "KubeVirt"), Dmi("product_name", "None")}, {}, "kvm", "none"},
        KindRow{"amazon", {Dmi("sys_vendor", "Amazon EC2"), Dmi("product_name", "m5.large")}, {}, "amazon", "none"},
        KindRow{"amazon_bare_metal", {Dmi("sys_vendor", "Amazon EC2"), Dmi("product_name", "m5.metal")}, {}, "none",
                "none"},
        KindRow{"amazon_bare_metal_of_a_size", {Dmi("sys_vendor", "Amazon EC2"), Dmi("product_name", "m7i.metal-24xl")},
                {}, "none", "none"},
        KindRow{"amazon_not_metal", {Dmi("sys_vendor", "Amazon EC2"), Dmi("product_name", "x.metalworks")}, {},
                "amazon", "none"},
        KindRow{"qemu", {Dmi("sys_vendor", "QEMU"), Dmi("product_name", "Standard PC (Q35 + ICH9, 2009)")}, {}, "qemu",
                "none"},
        KindRow{"vmware", {Dmi("sys_vendor", "VMware, Inc."), Dmi("product_name", "VMware Virtual Platform")}, {},
                "vmware", "none"},
        KindRow{"vmware_board", {Dmi("board_vendor", "VMW")}, {}, "vmware", "none"},
        KindRow{"virtualbox", {Dmi("sys_vendor", "innotek GmbH"), Dmi("product_name", "VirtualBox")}, {}, "oracle",
                "none"},
        KindRow{"virtualbox_by_its_board", {Dmi("board_vendor", "Oracle Corporation")}, {}, "oracle", "none"},
        KindRow{"xen_firmware", {Dmi("sys_vendor", "Xen"), Dmi("product_name", "HVM domU")}, {}, "xen", "none"},
        KindRow{"bochs", {Dmi("bios_vendor", "Bochs")}, {}, "bochs", "none"},
        KindRow{"parallels", {Dmi("sys_vendor", "Parallels Software International Inc.")}, {}, "parallels", "none"},
        KindRow{"bhyve", {Dmi("product_name", "BHYVE")}, {}, "bhyve", "none"},
        KindRow{"hyper_v", {Dmi("sys_vendor", "Microsoft Corporation"), Dmi("product_name", "Virtual Machine"),
                            Dmi("product_version", "Hyper-V UEFI Release v4.1")},
                {}, "microsoft", "none"},
        KindRow{"apple", {Dmi("sys_vendor", "Apple Inc."), Dmi("product_name", "Apple Virtualization Generic Platform")},
                {}, "apple", "none"},
        KindRow{"google", {Dmi("sys_vendor", "Google"), Dmi("product_name", "Google Compute Engine")}, {}, "google",
                "none"},
        KindRow{"a_pc", {Dmi("sys_vendor", "Dell Inc."), Dmi("product_name", "OptiPlex 7090"),
                         Dmi("bios_vendor", "Dell Inc.")},
                {}, "none", "none"},
        KindRow{"virtualbox_before_its_kvm_cpuid", {Dmi("sys_vendor", "innotek GmbH")}, Hypervisor("KVMKVMKVM"),
                "oracle", "none"},
        KindRow{"google_before_its_kvm_cpuid", {Dmi("product_name", "Google Compute Engine")}, Hypervisor("KVMKVMKVM"),
                "google", "none"},
        KindRow{"kvm_cpuid_before_the_qemu_firmware", {Dmi("sys_vendor", "QEMU")}, Hypervisor("KVMKVMKVM"), "kvm",
                "none"}),
    [](const auto& info) { return std::string(info.param.name); });

// A signature counts only with the hypervisor bit, so no_hypervisor_bit gives none although its
// leaf reads "KVMKVMKVM". Unknown signatures give vm-other rather than none. The Hyper-V signature
// is weaker than the others: with QEMU firmware the answer is qemu, and only when nothing more
// exact is found does it become microsoft. CreatePartitions marks the root partition, which is the
// host itself and gives none. That bit counts only if the highest leaf reaches the features leaf;
// otherwise the row expects a guest.
INSTANTIATE_TEST_SUITE_P(
    Cpuid, MachineKindRows,
    ::testing::Values(KindRow{"xen", {}, Hypervisor("XenVMMXenVMM"), "xen", "none"},
                      KindRow{"kvm", {}, Hypervisor("KVMKVMKVM"), "kvm", "none"},
                      KindRow{"kvm_with_hyper_v_enlightenments", {}, Hypervisor("Linux KVM Hv"), "kvm", "none"},
                      KindRow{"qemu_without_kvm", {}, Hypervisor("TCGTCGTCGTCG"), "qemu", "none"},
                      KindRow{"vmware", {}, Hypervisor("VMwareVMware"), "vmware", "none"},
                      KindRow{"bhyve", {}, Hypervisor("bhyve bhyve "), "bhyve", "none"},
                      KindRow{"qnx", {}, Hypervisor("QNXQVMBSQG"), "qnx", "none"},
                      KindRow{"acrn", {}, Hypervisor("ACRNACRNACRN"), "acrn", "none"},
                      KindRow{"sre", {}, Hypervisor("SRESRESRESRE"), "vm-other", "none"},
                      KindRow{"apple", {}, Hypervisor("Apple VZ"), "apple", "none"},
                      KindRow{"a_signature_of_no_known_kind", {}, Hypervisor("ABCDEFGHIJKL"), "vm-other", "none"},
                      KindRow{"no_hypervisor_bit", {}, BareProcessor(), "none", "none"},
                      KindRow{"hyper_v_guest", {}, HyperV(false), "microsoft", "none"},
                      KindRow{"hyper_v_held_back_for_the_firmware", {Dmi("sys_vendor", "QEMU")}, HyperV(false), "qemu",
                              "none"},
                      KindRow{"hyper_v_root_partition", {}, HyperV(true), "none", "none"},
                      KindRow{"hyper_v_root_partition_on_a_pc", {Dmi("sys_vendor", "LENOVO")}, HyperV(true), "none",
                              "none"},
                      KindRow{"hyper_v_without_its_features_leaf", {}, HyperV(true, 0x40000001u), "microsoft", "none"},
                      KindRow{"no_cpuid", {}, {}, "none", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

// A proc/xen folder means a Xen guest unless something marks dom0. "control_d" in the capabilities
// does, but the features file outranks it: 00000705 beside control_d still gives xen. Being dom0
// ends the search before the firmware, so QEMU strings give none there, yet a KVM or Hyper-V
// signature still shows the machine below Xen. Device tree values are lists of null-terminated
// names, hence the s suffix. The PowerVM files also appear in the qemu_pseries row, where the
// graphic-width node and the "qemu,pseries" name must turn the answer to qemu.
INSTANTIATE_TEST_SUITE_P(
    Hypervisors, MachineKindRows,
    ::testing::Values(
        KindRow{"xen_domu", {Folder("proc/xen")}, {}, "xen", "none"},
        KindRow{"xen_domu_by_its_capabilities", {File("proc/xen/capabilities", "\n")}, {}, "xen", "none"},
        KindRow{"xen_dom0", {File("proc/xen/capabilities", "control_d\n")}, {}, "none", "none"},
        KindRow{"xen_dom0_by_its_features", {Folder("proc/xen"), File("sys/hypervisor/properties/features", "00000801\n")},
                {}, "none", "none"},
        KindRow{"xen_features_outrank_the_capabilities",
                {File("proc/xen/capabilities", "control_d\n"), File("sys/hypervisor/properties/features", "00000705\n")},
                {}, "xen", "none"},
        KindRow{"xen_dom0_nested_in_kvm", {File("proc/xen/capabilities", "control_d\n")}, Hypervisor("KVMKVMKVM"),
                "kvm", "none"},
        KindRow{"xen_dom0_on_hyper_v", {File("proc/xen/capabilities", "control_d\n")}, HyperV(false), "microsoft",
                "none"},
        KindRow{"xen_dom0_before_the_firmware", {File("proc/xen/capabilities", "control_d\n"), Dmi("sys_vendor", "QEMU")},
                {}, "none", "none"},
        KindRow{"hypervisor_type_xen", {File("sys/hypervisor/type", "xen\n")}, {}, "xen", "none"},
        KindRow{"hypervisor_type_of_another", {File("sys/hypervisor/type", "s390\n")}, {}, "vm-other", "none"},
        KindRow{"device_tree_kvm", {File("proc/device-tree/hypervisor/compatible", "linux,kvm\0"s)}, {}, "kvm",
                "none"},
        KindRow{"device_tree_xen", {File("proc/device-tree/hypervisor/compatible", "xen,xen-4.17\0xen,xen\0"s)}, {},
                "xen", "none"},
        KindRow{"device_tree_vmware", {File("proc/device-tree/hypervisor/compatible", "vmware,vmware-hv\0"s)}, {},
                "vmware", "none"},
        KindRow{"device_tree_another", {File("proc/device-tree/hypervisor/compatible", "acme,hv\0"s)}, {},
                "vm-other", "none"},
        KindRow{"powervm", {File("proc/device-tree/ibm,partition-name", "lpar1\0"s),
                            File("proc/device-tree/hmc-managed?", "")},
                {}, "powervm", "none"},
        KindRow{"qemu_pseries",
                {File("proc/device-tree/ibm,partition-name", "lpar1\0"s), File("proc/device-tree/hmc-managed?", ""),
                 File("proc/device-tree/chosen/qemu,graphic-width", ""),
                 File("proc/device-tree/compatible", "qemu,pseries\0"s)},
                {}, "qemu", "none"},
        KindRow{"qemu_firmware_interface", {Folder("proc/device-tree/fw-cfg@9020000")}, {}, "qemu", "none"},
        KindRow{"a_board", {File("proc/device-tree/compatible", "raspberrypi,4-model-b\0brcm,bcm2711\0"s)}, {},
                "none", "none"},
        KindRow{"a_bare_machine", {}, BareProcessor(), "none", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

// The SMBIOS "virtual machine" bit, where it can be read (root), as
// systemd-detect-virt takes it: it tells Amazon's virtual machines from its
// bare metal before the product name does, and where the strings name no
// virtual machine it is one of no known kind, held back for CPUID, Xen and
// the device tree to name. And Arm machines, which have no CPUID: the
// firmware's strings on UEFI machines, the device tree on boards.
INSTANTIATE_TEST_SUITE_P(
    SmbiosAndArm, MachineKindRows,
    ::testing::Values(
        KindRow{"the_bit_alone", {Dmi("sys_vendor", "Acme Cloud"), SmbiosBios(kVirtualMachineBios)}, {}, "vm-other",
                "none"},
        KindRow{"the_bit_clear", {Dmi("sys_vendor", "Acme Cloud"), SmbiosBios(kBareMetalBios)}, {}, "none", "none"},
        KindRow{"the_bit_without_any_strings", {SmbiosBios(kVirtualMachineBios)}, {}, "vm-other", "none"},
        KindRow{"the_bit_after_cpuid", {SmbiosBios(kVirtualMachineBios)}, Hypervisor("KVMKVMKVM"), "kvm", "none"},
        KindRow{"the_bit_after_the_strings", {Dmi("sys_vendor", "QEMU"), SmbiosBios(kVirtualMachineBios)}, {}, "qemu",
                "none"},
        KindRow{"the_bit_held_back_for_xen", {SmbiosBios(kVirtualMachineBios), File("sys/hypervisor/type", "xen\n")},
                {}, "xen", "none"},
        KindRow{"the_bit_held_back_for_the_device_tree",
                {SmbiosBios(kVirtualMachineBios), File("proc/device-tree/hypervisor/compatible", "linux,kvm\0"s)}, {},
                "kvm", "none"},
        KindRow{"the_bit_beside_hyper_v", {SmbiosBios(kVirtualMachineBios)}, HyperV(false), "microsoft", "none"},
        // SMBIOS 2.0's structure ends before the byte; what follows it, the
        // first string, is no part of it ("S", 0x53, has bit 4 set).
        KindRow{"a_structure_too_short_for_the_byte", {SmbiosBios(kVirtualMachineBios, 0x13, "SeaBIOS")}, {}, "none",
                "none"},
        KindRow{"a_file_shorter_than_its_length",
                {File("sys/firmware/dmi/entries/0-0/raw", "\0\x18\0\0\1\2\0\0\3"s)}, {}, "none", "none"},
        KindRow{"amazon_by_the_bit_despite_a_metal_name",
                {Dmi("sys_vendor", "Amazon EC2"), Dmi("product_name", "c6g.metal"), SmbiosBios(kVirtualMachineBios)},
                {}, "amazon", "none"},
        KindRow{"amazon_bare_metal_by_the_bit",
                {Dmi("sys_vendor", "Amazon EC2"), Dmi("product_name", "c6g.16xlarge"), SmbiosBios(kBareMetalBios)}, {},
                "none", "none"},
        // Graviton: an arm64 guest of Nitro, its strings on UEFI.
        KindRow{"graviton", {Dmi("sys_vendor", "Amazon EC2"), Dmi("product_name", "m7g.large"),
                             Dmi("bios_vendor", "Amazon EC2"), SmbiosBios(kVirtualMachineBios)},
                {}, "amazon", "none"},
        // qemu-system-aarch64 -M virt with UEFI firmware: QEMU's strings,
        // "KVM Virtual Machine" under KVM.
        KindRow{"arm_virt_under_tcg", {Dmi("sys_vendor", "QEMU"), Dmi("product_name", "QEMU Virtual Machine"),
                                       Dmi("bios_vendor", "EFI Development Kit II / OVMF"),
                                       SmbiosBios(kVirtualMachineBios)},
                {}, "qemu", "none"},
        KindRow{"arm_virt_under_kvm", {Dmi("sys_vendor", "QEMU"), Dmi("product_name", "KVM Virtual Machine"),
                                       SmbiosBios(kVirtualMachineBios)},
                {}, "kvm", "none"},
        // Without UEFI, the virt machine's device tree: QEMU's firmware
        // interface, and KVM's hypervisor node.
        KindRow{"arm_virt_by_its_device_tree",
                {Folder("proc/device-tree/fw-cfg@9020000"),
                 File("proc/device-tree/compatible", "linux,dummy-virt\0"s)},
                {}, "qemu", "none"},
        KindRow{"an_arm_server", {Dmi("sys_vendor", "GIGABYTE"), Dmi("product_name", "R272-P30-00"),
                                  Dmi("bios_vendor", "GIGABYTE"), SmbiosBios(kBareMetalBios)},
                {}, "none", "none"},
        KindRow{"a_raspberry_pi",
                {File("proc/device-tree/compatible", "raspberrypi,4-model-b\0brcm,bcm2711\0"s),
                 File("proc/device-tree/model", "Raspberry Pi 4 Model B Rev 1.1\0"s)},
                {}, "none", "none"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Windows' container, through the registry ----

// The container service's key is the one container signal Windows has;
// Linux's registry never has it, so a scripted one shows it.
TEST(MachineKind, AWindowsContainerRunsTheContainerService) {
    // The same machine is asked with and without the key, so the container answer can come from
    // nothing else. A new provider each time starts with an empty journal for the counts below.
    for (const bool service : {true, false}) {
        ScriptedProvider provider;
        AddFirmware(provider, "Microsoft Corporation", "Virtual Machine");
        if (service) provider.AddRegistryKey("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\cexecsvc");
        ScopedProviderInstall install(provider);
        const Answer answer = AskMachineKind();
        ASSERT_EQ(answer.result, KELVO_OK);
        EXPECT_EQ(answer.container, service ? "container-other" : "none");
        EXPECT_EQ(answer.virtualMachine, "none") << "the strings are Hyper-V's host's, not a guest's";
        // The key is opened exactly once, found or not: a missing key must not lead to a second
        // try.
        const auto opens = provider.CallsOf(PlatformStep::RegOpenKeyEx);
        ASSERT_EQ(opens.size(), 1u);
        // The arguments in the order of RegOpenKeyEx: root key, subkey, options and access mask.
        // 0x1 is KEY_QUERY_VALUE, so the call asks for no more than reading values.
        EXPECT_EQ(opens[0].args, (std::vector<std::string>{"HKEY_LOCAL_MACHINE",
                                                           "SYSTEM\\CurrentControlSet\\Services\\cexecsvc", "0x0",
                                                           "0x1"}));
        // A handle exists only after a successful open, so with the key missing there must be no
        // close.
        EXPECT_EQ(provider.CountOf(PlatformStep::RegCloseKey), service ? 1 : 0);
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
    }
}

// ---- Reads that fail ----

// Each read point with a call that fails as the kernel may make it fail:
// the call gives KELVO_E_QUERY_FAILED and writes nothing, except where the
// signal is one only the file's owner may read.
struct FailingRead {
    // Shown through SCOPED_TRACE, since all reads share one test.
    const char* name;
    kelvo_com::SystemCall call;
    // The end of the path, so that a row need not know where the tree's root lies; "1/environ" is
    // long enough to mean pid 1's file.
    const char* pathSuffix;
    // The errno value the chosen call fails with.
    int error;
    int result;  // KELVO_OK: the decision goes on without the signal
};

TEST(MachineKind, EachReadPointFailsTheCallWhenItsReadFails) {
    using kelvo_com::SystemCall;
    MachineTree tree;
    for (const Entry& entry : Host()) Put(tree, entry);
    // A container of no manager's own word on a board: every read point up
    // to the device tree is reached.
    tree.File("proc/sys/kernel/osrelease", "6.1.0-13-amd64\n");
    tree.File("proc/1/environ", "HOME=/\0TERM=linux\0"s);
    tree.File(".dockerenv", "");
    tree.File("sys/class/dmi/id/sys_vendor", "LENOVO\n");
    Put(tree, SmbiosBios(kBareMetalBios));
    tree.File("proc/device-tree/compatible", "acme,board\0"s);
    kelvo_com::MachineProvider provider(tree.Root(), FixedCpuid({}));
    ScopedProviderInstall install(provider);

    const FailingRead reads[] = {
        {"proc/vz stat", SystemCall::Stat, "proc/vz", EIO, KELVO_E_QUERY_FAILED},
        {"osrelease open", SystemCall::Open, "osrelease", EMFILE, KELVO_E_QUERY_FAILED},
        {"osrelease read", SystemCall::Read, "osrelease", EIO, KELVO_E_QUERY_FAILED},
        {"status read", SystemCall::Read, "self/status", ENOMEM, KELVO_E_QUERY_FAILED},
        {"host manager open", SystemCall::Open, "host/container-manager", ENFILE, KELVO_E_QUERY_FAILED},
        {"systemd's file refused", SystemCall::Open, "systemd/container", EPERM, KELVO_E_QUERY_FAILED},
        {"pid 1's environment kept from this user", SystemCall::Open, "1/environ", EACCES, KELVO_OK},
        {"pid 1's environment that fails", SystemCall::Read, "1/environ", EIO, KELVO_E_QUERY_FAILED},
        {".dockerenv stat", SystemCall::Stat, ".dockerenv", EIO, KELVO_E_QUERY_FAILED},
        {"a firmware string", SystemCall::Read, "sys_vendor", EIO, KELVO_E_QUERY_FAILED},
        {"the firmware's folder", SystemCall::Open, "dmi/id", EMFILE, KELVO_E_QUERY_FAILED},
        {"the SMBIOS structure kept from this user", SystemCall::Open, "0-0/raw", EACCES, KELVO_OK},
        {"the SMBIOS structure that fails", SystemCall::Read, "0-0/raw", EIO, KELVO_E_QUERY_FAILED},
        {"proc/xen stat", SystemCall::Stat, "proc/xen", ENOMEM, KELVO_E_QUERY_FAILED},
        {"the device tree's listing", SystemCall::List, "proc/device-tree", EIO, KELVO_E_QUERY_FAILED},
        // What cannot be read proves nothing, and fails nothing: the flag
        // is set instead.
        {"the user namespace's file", SystemCall::Open, "ns/user", EIO, KELVO_OK},
    };
    for (const FailingRead& read : reads) {
        SCOPED_TRACE(read.name);
        const kelvo_com::SystemCallFailure failure{read.call, read.pathSuffix, read.error};
        kelvo_com::SetSystemCallFailure(&failure);
        const Answer answer = AskMachineKind();
        kelvo_com::SetSystemCallFailure(nullptr);
        EXPECT_EQ(answer.result, read.result);
        if (read.result == KELVO_OK) {
            EXPECT_EQ(answer.container, "docker") << "the environment tells nothing, the files do";
        } else {
            EXPECT_EQ(answer.container, "untouched");
            EXPECT_EQ(answer.flags, 0xDEADu);
        }
    }
    const Answer answered = AskMachineKind();
    EXPECT_EQ(answered.result, KELVO_OK);
    EXPECT_EQ(answered.container + " " + answered.virtualMachine, "docker none") << "with every read answered";
}

// A signal that cannot be read is a failure, never a missing signal: with
// no descriptor left the call gives KELVO_E_QUERY_FAILED and writes
// nothing. A file the kernel keeps from this user is the same failure,
// except pid 1's environment, which only its owner may read.
TEST(MachineKind, AReadThatFailsIsAFailedQuery) {
    // Three signals with different names, so the answer tells which one was used: lxc from
    // systemd's file, rkt from pid 1's environment, docker from .dockerenv.
    MachineTree tree;
    for (const Entry& entry : Host()) Put(tree, entry);
    tree.File("run/systemd/container", "lxc\n");
    tree.File("proc/1/environ", "container=rkt"s + '\0');
    tree.File(".dockerenv", "");
    kelvo_com::MachineProvider provider(tree.Root(), FixedCpuid(Hypervisor("KVMKVMKVM")));
    ScopedProviderInstall install(provider);

    // The answer as a number the child can return: the result, then what
    // was written (1: untouched, 2: lxc, 3: docker, 4: something else).
    const auto ask = [] {
        const Answer answer = AskMachineKind();
        // Both presets must be intact to count as untouched, so a call that wrote the flags and no
        // text gives 4.
        const int written = answer.container == "untouched" && answer.flags == 0xDEAD ? 1
                            : answer.container == "lxc"                            ? 2
                            : answer.container == "docker"                         ? 3
                                                                                   : 4;
        // The second part stays below ten, so the two never mix: a failed query that wrote nothing
        // is KELVO_E_QUERY_FAILED * 10 + 1.
        return answer.result * 10 + written;
    };
    std::string reason;
    // Run in a child, so the lack of descriptors does not reach the rest of the suite.
    const std::optional<int> noDescriptor = RunInChild(ChildSetting::NoFreeDescriptor, ask, &reason);
    ASSERT_TRUE(noDescriptor.has_value()) << reason;
    EXPECT_EQ(*noDescriptor, KELVO_E_QUERY_FAILED * 10 + 1);

    // Opens the way to the files for any user. The refusal then has to come from the two files,
    // which get mode 0 next, and not from a folder on the path.
    for (const char* folder : {"", "/run", "/run/systemd", "/proc", "/proc/1"}) {
        ::chmod((tree.Root() + folder).c_str(), 0755);
    }
    ::chmod((tree.Root() + "/proc/1/environ").c_str(), 0);
    ::chmod((tree.Root() + "/run/systemd/container").c_str(), 0);
    // Root may read a file whatever its mode, so the mode bits matter only when the question is
    // asked as an ordinary user.
    const std::optional<int> unreadableFile = RunInChild(ChildSetting::AsNobody, ask, &reason);
    // Changing the user may not be possible where the suite runs. The rest is then skipped, but
    // the check without descriptors has already been made.
    if (!unreadableFile) GTEST_SKIP() << reason;
    EXPECT_EQ(*unreadableFile, KELVO_E_QUERY_FAILED * 10 + 1) << "run/systemd/container is there but unreadable";

    // With the stronger signal gone, the search reaches pid 1's environment, which still has mode
    // 0.
    tree.Remove("run/systemd/container");
    const std::optional<int> unreadableEnvironment = RunInChild(ChildSetting::AsNobody, ask, &reason);
    // A failure and not a skip, because the same change of user worked a moment ago.
    ASSERT_TRUE(unreadableEnvironment.has_value()) << reason;
    // The 3 stands for docker. Had the environment been read, rkt would give 4; had the refusal
    // counted as a failure, the presets would give 1.
    EXPECT_EQ(*unreadableEnvironment, KELVO_OK * 10 + 3) << "pid 1's environment tells nothing here";
}

}  // namespace
}  // namespace kelvo_test
