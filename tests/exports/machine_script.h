// Scripted machines for the export tests: processors, disks and adapters as
// WMI would return them.
#pragma once

#include <string>
#include <vector>

#include "tests/fakes/scripted_provider.h"

namespace kelvo_test {

struct ScriptedAdapter {
    std::string mac;
    bool ipEnabled = true;
};

// Adds one configuration and one adapter for each entry, in order; every
// adapter is installed and of type 0.
inline void AddAdapters(ScriptedProvider& provider, const std::vector<ScriptedAdapter>& adapters) {
    provider.DeclareClass("Win32_NetworkAdapterConfiguration");
    provider.DeclareClass("Win32_NetworkAdapter");
    for (const ScriptedAdapter& adapter : adapters) {
        provider.AddObject("Win32_NetworkAdapterConfiguration").Set("IPEnabled", WmiValue::Bool(adapter.ipEnabled));
        provider.AddObject("Win32_NetworkAdapter")
            .Set("Installed", WmiValue::Bool(true))
            .Set("MACAddress", WmiValue::Utf8(adapter.mac))
            .Set("AdapterTypeID", WmiValue::Int32(0));
    }
}

inline void AddProcessors(ScriptedProvider& provider, const std::vector<std::string>& ids) {
    provider.DeclareClass("Win32_Processor");
    for (const std::string& id : ids) provider.AddObject("Win32_Processor").Set("ProcessorId", WmiValue::Utf8(id));
}

// What the kernel shows a process that runs in the machine's first user
// namespace, without a seccomp filter: proc is procfs (mount 22, which
// mountinfo lists), its status says "Seccomp: 0", and proc/self/ns/user
// leads to the first namespace's inode in nsfs through no listed mount.
constexpr unsigned long long kProcfsMagic = 0x9fa0;
constexpr unsigned long long kNsfsMagic = 0x6e736673;
constexpr unsigned long long kProcMount = 22;

inline kelvo_com::MachineFileIdentity OnProcfs(unsigned long long inode, unsigned long long mount = kProcMount) {
    kelvo_com::MachineFileIdentity identity;
    identity.fileSystem = kProcfsMagic;
    identity.inode = inode;
    identity.hasMountId = true;
    identity.mountId = mount;
    return identity;
}

inline kelvo_com::MachineFileIdentity FirstUserNamespace(unsigned long long mount = 3) {
    kelvo_com::MachineFileIdentity identity;
    identity.fileSystem = kNsfsMagic;
    identity.inode = 0xEFFFFFFDu;
    identity.hasMountId = true;
    identity.mountId = mount;
    return identity;
}

inline void AddProvedProcess(ScriptedProvider& provider) {
    provider.AddFolder("proc");
    provider.SetFileIdentity("proc", OnProcfs(1));
    provider.AddFile("proc/self/mountinfo",
                     "21 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n"
                     "22 21 0:21 / /proc rw,nosuid,nodev,noexec,relatime - proc proc rw\n");
    provider.SetFileIdentity("proc/self/mountinfo", OnProcfs(4101));
    provider.AddFile("proc/self/status", "Name:\tkelvo\nTracerPid:\t0\nSeccomp:\t0\nSeccomp_filters:\t0\n");
    provider.SetFileIdentity("proc/self/status", OnProcfs(4102));
    provider.AddLink("proc/self/ns/user", "user:[4026531837]");
    provider.SetFileIdentity("proc/self/ns/user", FirstUserNamespace());
}

// The firmware's strings as WMI gives them (Win32_ComputerSystemProduct's
// Vendor and Name, the board's and the BIOS's Manufacturer), and a process
// in the machine's first user namespace: what KelvoGetMachineKind reads
// besides CPUID and the container's files, which the provider then lacks.
inline void AddFirmware(ScriptedProvider& provider, const std::string& vendor, const std::string& product) {
    provider.AddObject("Win32_ComputerSystemProduct")
        .Set("Name", WmiValue::Utf8(product))
        .Set("Vendor", WmiValue::Utf8(vendor))
        .Set("Version", WmiValue::Null());
    provider.AddObject("Win32_BaseBoard").Set("Manufacturer", WmiValue::Utf8(vendor));
    provider.AddObject("Win32_BIOS").Set("Manufacturer", WmiValue::Utf8(vendor));
    AddProvedProcess(provider);
}

inline void AddDisks(ScriptedProvider& provider, const std::vector<std::string>& ids) {
    provider.DeclareClass("Win32_DiskDrive");
    for (const std::string& id : ids) provider.AddObject("Win32_DiskDrive").Set("PNPDeviceID", WmiValue::Utf8(id));
}

}  // namespace kelvo_test
