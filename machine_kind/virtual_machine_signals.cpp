// The virtual machine: the firmware's strings with the SMBIOS "virtual
// machine" bit, Xen's files, CPUID, the hypervisor's sysfs file and the
// device tree, in systemd-detect-virt's order. Some answers are held back
// for a later signal to overrule: the "Microsoft Hv" signature (other
// hypervisors offer Hyper-V's interface too) and a hypervisor no table
// knows. Arm machines have no CPUID: their signals are the firmware's (DMI
// on UEFI machines) and the device tree's.
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "exports/kelvo.h"
#include "machine_kind/machine_signals.h"
#include "platform/ascii_text.h"

namespace {

// What the signals found so far.
struct Findings {
    const FirmwareStrings& firmware;
    VirtualMachineKind firmwareKind = VirtualMachineKind::None;
    bool hyperVHeldBack = false;  // "Microsoft Hv" in a guest
    bool otherSeen = false;       // a hypervisor of no known kind
    bool xenHost = false;         // Xen's dom0, which is no guest
};

// A signal's answer: a kind that decides, None among them (the held-back
// answers still apply then), or nothing to go on to the next signal.
using VirtualMachineSignal = std::optional<VirtualMachineKind> (*)(CSignalReader& reader, Findings& found);

// ---- The firmware's strings ----

// Names of virtual firmware at the start of a string, in the order they
// are tried on each string.
struct FirmwareVendor {
    const char* prefix;
    VirtualMachineKind kind;
};

const FirmwareVendor kFirmwareVendors[] = {
    {"KVM", VirtualMachineKind::Kvm},
    {"OpenStack", VirtualMachineKind::Kvm},
    {"KubeVirt", VirtualMachineKind::Kvm},
    {"Amazon EC2", VirtualMachineKind::Amazon},
    {"QEMU", VirtualMachineKind::Qemu},
    {"VMware", VirtualMachineKind::Vmware},
    {"VMW", VirtualMachineKind::Vmware},
    {"innotek GmbH", VirtualMachineKind::Oracle},
    {"VirtualBox", VirtualMachineKind::Oracle},
    {"Oracle Corporation", VirtualMachineKind::Oracle},
    {"Xen", VirtualMachineKind::Xen},
    {"Bochs", VirtualMachineKind::Bochs},
    {"Parallels", VirtualMachineKind::Parallels},
    {"BHYVE", VirtualMachineKind::Bhyve},
    {"Hyper-V", VirtualMachineKind::Microsoft},
    {"Apple Virtualization", VirtualMachineKind::Apple},
    {"Google Compute Engine", VirtualMachineKind::Google},
};

// Amazon's bare-metal instances carry Amazon's strings too; their product
// name ends in ".metal", or has ".metal-" inside ("m7i.metal-24xl").
bool IsAmazonBareMetal(const CString& strProductName) {
    const char* metal = std::strstr(static_cast<LPCTSTR>(strProductName), ".metal");
    return metal != nullptr && (metal[6] == '\0' || metal[6] == '-');
}

// The first kind whose name starts one of the strings, the strings taken
// in this order (the product name first, so that KVM wins over QEMU).
VirtualMachineKind VendorKind(const FirmwareStrings& firmware) {
    const CString* const strings[] = {&firmware.strProductName, &firmware.strSystemVendor, &firmware.strBoardVendor,
                                      &firmware.strBiosVendor, &firmware.strProductVersion};
    for (const CString* text : strings) {
        for (const FirmwareVendor& vendor : kFirmwareVendors) {
            if (StartsWith(static_cast<LPCTSTR>(*text), vendor.prefix)) return vendor.kind;
        }
    }
    return VirtualMachineKind::None;
}

// What the SMBIOS table says of the machine: BIOS Characteristics
// Extension Byte 2 of its BIOS Information (type 0), bit 4, "the table
// describes a virtual machine". Unknown where it cannot be read: without
// the kernel's file, to every user but root (the file is root's alone), on
// Windows, and where the structure is too short to hold the byte.
enum class SmbiosVirtualMachine { Set, Unset, Unknown };

#if !defined(_WIN32)
// The type 0 structure as the kernel hands it over: its header (type,
// length, handle), then its fields; Extension Byte 2 is at offset 0x13.
constexpr std::size_t kExtensionByte2 = 0x13;
constexpr unsigned char kDescribesVirtualMachine = 1u << 4;
#endif

SmbiosVirtualMachine SmbiosVirtualMachineBit(CSignalReader& reader) {
#if !defined(_WIN32)
    const std::optional<std::string> structure =
        reader.Read("sys/firmware/dmi/entries/0-0/raw", kExtensionByte2 + 1, CSignalReader::Refused::IsAbsent);
    if (!structure || structure->size() <= kExtensionByte2 ||
        static_cast<unsigned char>((*structure)[1]) <= kExtensionByte2) {
        return SmbiosVirtualMachine::Unknown;
    }
    return (static_cast<unsigned char>((*structure)[kExtensionByte2]) & kDescribesVirtualMachine) != 0
               ? SmbiosVirtualMachine::Set
               : SmbiosVirtualMachine::Unset;
#else
    (void)reader;
    return SmbiosVirtualMachine::Unknown;
#endif
}

// The firmware's answer, as systemd-detect-virt reads DMI: the vendor
// strings; Amazon's strings are a virtual machine or bare metal as the
// SMBIOS bit says, and where it is unknown, as the product name says;
// strings that name no virtual machine are one of no known kind when the
// bit is set.
VirtualMachineKind FirmwareKind(CSignalReader& reader, const FirmwareStrings& firmware) {
    const VirtualMachineKind kind = VendorKind(firmware);
    if (kind == VirtualMachineKind::Amazon) {
        switch (SmbiosVirtualMachineBit(reader)) {
            case SmbiosVirtualMachine::Set: return VirtualMachineKind::Amazon;
            case SmbiosVirtualMachine::Unset: return VirtualMachineKind::None;
            case SmbiosVirtualMachine::Unknown: break;
        }
        return IsAmazonBareMetal(firmware.strProductName) ? VirtualMachineKind::None : VirtualMachineKind::Amazon;
    }
    if (kind == VirtualMachineKind::None && SmbiosVirtualMachineBit(reader) == SmbiosVirtualMachine::Set) {
        return VirtualMachineKind::Other;
    }
    return kind;
}

// Firmware that wins over CPUID: VirtualBox, Amazon's Nitro, Parallels and
// Google run on KVM and show its signature; Xen may show Hyper-V's.
std::optional<VirtualMachineKind> FirmwareBeforeCpuid(CSignalReader& reader, Findings& found) {
    found.firmwareKind = FirmwareKind(reader, found.firmware);
    switch (found.firmwareKind) {
        case VirtualMachineKind::Oracle:
        case VirtualMachineKind::Xen:
        case VirtualMachineKind::Amazon:
        case VirtualMachineKind::Parallels:
        case VirtualMachineKind::Google:
            return found.firmwareKind;
        default:
            return std::nullopt;
    }
}

// Every other firmware name, once CPUID has not decided; the SMBIOS bit
// alone is held back as one of no known kind.
std::optional<VirtualMachineKind> FirmwareAfterCpuid(CSignalReader&, Findings& found) {
    if (found.firmwareKind == VirtualMachineKind::Other) {
        found.otherSeen = true;
        return std::nullopt;
    }
    if (found.firmwareKind != VirtualMachineKind::None) return found.firmwareKind;
    return std::nullopt;
}

// ---- CPUID ----

struct HypervisorSignature {
    const char* signature;  // the 12 bytes of EBX, ECX, EDX; zeros after a shorter one
    VirtualMachineKind kind;
};

const HypervisorSignature kHypervisorSignatures[] = {
    {"XenVMMXenVMM", VirtualMachineKind::Xen},
    {"KVMKVMKVM", VirtualMachineKind::Kvm},
    {"Linux KVM Hv", VirtualMachineKind::Kvm},  // KVM offering Hyper-V's interface
    {"TCGTCGTCGTCG", VirtualMachineKind::Qemu},  // QEMU without KVM
    {"VMwareVMware", VirtualMachineKind::Vmware},
    {"Microsoft Hv", VirtualMachineKind::Microsoft},
    {"bhyve bhyve ", VirtualMachineKind::Bhyve},
    {"QNXQVMBSQG", VirtualMachineKind::Qnx},
    {"ACRNACRNACRN", VirtualMachineKind::Acrn},
    {"SRESRESRESRE", VirtualMachineKind::Other},  // a hypervisor the list has no name for
    {"Apple VZ", VirtualMachineKind::Apple},
};

// Hyper-V's partition privileges (leaf 0x40000003, EBX): CreatePartitions
// is set in the root partition alone, the host that runs the guests.
constexpr uint32_t kCreatePartitions = 1u << 0;
constexpr uint32_t kHypervisorPresent = 1u << 31;  // leaf 1, ECX

// Whether the Hyper-V signature comes from the root partition: a Windows
// host with Hyper-V or virtualisation-based security on, which is no guest.
bool IsHyperVRootPartition(CSignalReader& reader, uint32_t highestLeaf) {
    if (highestLeaf < kCpuidLeafHypervisorFeatures) return false;
    const std::optional<CpuidRegisters> features = reader.Cpuid(kCpuidLeafHypervisorFeatures);
    return features && (features->ebx & kCreatePartitions) != 0;
}

std::optional<VirtualMachineKind> CpuidSignature(CSignalReader& reader, Findings& found) {
    const std::optional<CpuidRegisters> version = reader.Cpuid(kCpuidLeafVersion);
    if (!version || (version->ecx & kHypervisorPresent) == 0) return std::nullopt;

    // A hypervisor without the leaf shows no signature: one of no known kind.
    const CpuidRegisters hypervisor = reader.Cpuid(kCpuidLeafHypervisor).value_or(CpuidRegisters());
    char signature[12];
    std::memcpy(signature, &hypervisor.ebx, 4);
    std::memcpy(signature + 4, &hypervisor.ecx, 4);
    std::memcpy(signature + 8, &hypervisor.edx, 4);
    for (const HypervisorSignature& known : kHypervisorSignatures) {
        char expected[12] = {};
        std::memcpy(expected, known.signature, std::strlen(known.signature));
        if (std::memcmp(signature, expected, sizeof signature) != 0) continue;
        if (known.kind != VirtualMachineKind::Microsoft) return known.kind;
        if (!IsHyperVRootPartition(reader, hypervisor.eax)) found.hyperVHeldBack = true;
        return std::nullopt;
    }
    found.otherSeen = true;
    return std::nullopt;
}

#if !defined(_WIN32)

constexpr std::size_t kLineLimit = 4096;

// ---- Xen ----

// XENFEAT_dom0 of Xen's feature bits: the hardware domain.
constexpr unsigned long long kXenDom0Feature = 1ull << 11;

// Whether this Xen domain is dom0: by its feature bits, else by
// "control_d" among its capabilities; a domain that shows neither is a
// guest.
bool IsXenDom0(CSignalReader& reader) {
    if (const std::optional<std::string> features =
            reader.ReadLine("sys/hypervisor/properties/features", kLineLimit)) {
        if (const std::optional<unsigned long long> bits = LeadingHex(*features)) {
            return (*bits & kXenDom0Feature) != 0;
        }
    }
    const std::optional<std::string> capabilities = reader.ReadLine("proc/xen/capabilities", kLineLimit);
    if (!capabilities) return false;
    for (std::size_t at = 0; at <= capabilities->size();) {
        std::size_t end = capabilities->find(',', at);
        if (end == std::string::npos) end = capabilities->size();
        if (capabilities->compare(at, end - at, "control_d") == 0) return true;
        at = end + 1;
    }
    return false;
}

// proc/xen is there in every Xen domain. A guest (domU) is Xen, even where
// Xen's paravirtual mode shows another hypervisor's CPUID; dom0 is the
// host, unless CPUID shows that it runs nested in another hypervisor.
std::optional<VirtualMachineKind> XenDomain(CSignalReader& reader, Findings& found) {
    if (!reader.Exists("proc/xen")) return std::nullopt;
    if (!IsXenDom0(reader)) return VirtualMachineKind::Xen;
    found.xenHost = true;
    return std::nullopt;
}

// In dom0, CPUID alone could have named an outer hypervisor.
std::optional<VirtualMachineKind> XenHostEnds(CSignalReader&, Findings& found) {
    if (found.xenHost) return VirtualMachineKind::None;
    return std::nullopt;
}

// ---- The hypervisor's files ----

// sys/hypervisor/type, which Xen's guests and hosts have.
std::optional<VirtualMachineKind> HypervisorType(CSignalReader& reader, Findings& found) {
    const std::optional<std::string> type = reader.ReadLine("sys/hypervisor/type", kLineLimit);
    if (!type) return std::nullopt;
    if (*type == "xen") return VirtualMachineKind::Xen;
    found.otherSeen = true;
    return std::nullopt;
}

// A string property of the device tree: its text up to the zero byte that
// ends it.
std::optional<std::string> DeviceTreeString(CSignalReader& reader, const char* path) {
    std::optional<std::string> text = reader.Read(path, kLineLimit);
    if (!text) return text;
    const std::size_t end = text->find_first_of(std::string("\0\n", 2));
    if (end != std::string::npos) text->resize(end);
    return text;
}

// The device tree of Arm, POWER and RISC-V machines: a hypervisor node, an
// LPAR of PowerVM, or the traces of QEMU's firmware interface.
std::optional<VirtualMachineKind> DeviceTree(CSignalReader& reader, Findings& found) {
    if (const std::optional<std::string> hypervisor =
            DeviceTreeString(reader, "proc/device-tree/hypervisor/compatible")) {
        if (*hypervisor == "linux,kvm") return VirtualMachineKind::Kvm;
        if (hypervisor->find("xen") != std::string::npos) return VirtualMachineKind::Xen;
        if (hypervisor->find("vmware") != std::string::npos) return VirtualMachineKind::Vmware;
        found.otherSeen = true;
        return std::nullopt;
    }
    if (reader.HasFailed()) return std::nullopt;
    if (reader.Exists("proc/device-tree/ibm,partition-name") && reader.Exists("proc/device-tree/hmc-managed?") &&
        !reader.Exists("proc/device-tree/chosen/qemu,graphic-width")) {
        return VirtualMachineKind::PowerVm;
    }
    const std::optional<std::string> names = reader.List("proc/device-tree", 1u << 20);
    if (!names) return std::nullopt;
    if (names->find("fw-cfg") != std::string::npos) return VirtualMachineKind::Qemu;
    const std::optional<std::string> compatible = DeviceTreeString(reader, "proc/device-tree/compatible");
    if (compatible && *compatible == "qemu,pseries") return VirtualMachineKind::Qemu;
    return std::nullopt;
}

#endif

// The signals in their order.
const VirtualMachineSignal kVirtualMachineSignals[] = {
    FirmwareBeforeCpuid,  // oracle, xen, amazon, parallels, google in the firmware's strings, the SMBIOS bit
#if !defined(_WIN32)
    XenDomain,  // proc/xen: a Xen guest (dom0 waits for CPUID)
#endif
    CpuidSignature,  // leaf 1's hypervisor bit, leaf 0x40000000's signature
#if !defined(_WIN32)
    XenHostEnds,  // dom0 with no outer hypervisor in CPUID
#endif
    FirmwareAfterCpuid,  // every other name in the firmware's strings; the bit alone held back
#if !defined(_WIN32)
    HypervisorType,  // sys/hypervisor/type
    DeviceTree,      // proc/device-tree
#endif
};

}  // namespace

VirtualMachineKind DecideVirtualMachine(CSignalReader& reader, const FirmwareStrings& firmware) {
    Findings found{firmware};
    VirtualMachineKind kind = VirtualMachineKind::None;
    for (VirtualMachineSignal signal : kVirtualMachineSignals) {
        const std::optional<VirtualMachineKind> decided = signal(reader, found);
        if (reader.HasFailed()) return VirtualMachineKind::None;
        if (decided) {
            kind = *decided;
            break;
        }
    }
    // What was held back applies where nothing else decided.
    if (kind == VirtualMachineKind::None && found.hyperVHeldBack) return VirtualMachineKind::Microsoft;
    if (kind == VirtualMachineKind::None && found.otherSeen) return VirtualMachineKind::Other;
    return kind;
}
