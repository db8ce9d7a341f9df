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
    provider.AddLink("proc/self/ns/user", "user:[4026531837]");
}

inline void AddDisks(ScriptedProvider& provider, const std::vector<std::string>& ids) {
    provider.DeclareClass("Win32_DiskDrive");
    for (const std::string& id : ids) provider.AddObject("Win32_DiskDrive").Set("PNPDeviceID", WmiValue::Utf8(id));
}

}  // namespace kelvo_test
