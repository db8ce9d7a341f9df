// The provider that answers WMI queries from a Linux machine, the way
// Windows WMI answers them on a PC. It reads everything under one root
// folder: "/" for the live machine, a small tree of a test's own otherwise.
#pragma once

#include <string>
#include <vector>

#include "platform/com/com_export.h"
#include "platform/com/wmi_provider.h"
#include "platform/provider/cpuid_source.h"
#include "platform/provider/machine_root.h"

namespace kelvo_com {

class KELVO_COM_API MachineProvider : public WmiProvider {
public:
    // cpuid gives the CPUID leaves: leaf 1 for ProcessorId, and any leaf the
    // stand-in's CPUID service is asked for; by default the instruction
    // itself runs, and an empty function stands for a processor without
    // CPUID. The provider changes nothing when it answers, so one provider
    // may answer several threads at once (cpuid must allow that too).
    explicit MachineProvider(std::string root, CpuidSource cpuid = ExecuteCpuidLeaf);
    ~MachineProvider() override;

    // The objects of Win32_NetworkAdapter, Win32_NetworkAdapterConfiguration,
    // Win32_Processor, Win32_DiskDrive, Win32_ComputerSystem,
    // Win32_ComputerSystemProduct, Win32_BaseBoard or Win32_BIOS (names in
    // any letter case), read
    // anew on every call, as a connection of its own would;
    // WBEM_E_INVALID_CLASS for any other class, WBEM_E_INVALID_PARAMETER for
    // a null objects, WBEM_E_FAILED when a fact the class needs could not be
    // read (a failure of the machine, not a fact it lacks: file_access.h).
    // objects is replaced only on success. Properties that cost a reading
    // of their own are read when they are first read; one whose facts
    // cannot be read then fails its Get with WBEM_E_FAILED.
    HRESULT QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) override;

    // A connection whose network classes answer from one reading of the
    // interfaces (MachineConnection); each connection reads anew.
    std::unique_ptr<WmiProviderConnection> OpenConnection() override;

    // The machine answers queries only; it looks at no platform step.
    bool WatchesSteps() const override;

    // The other services, from the same machine: cpuid's leaves, the files
    // below the root (machine_files.h) and the registry of
    // machine_registry.h.
    std::optional<CpuidRegisters> Cpuid(uint32_t leaf) override;
    MachineFileAnswer LookAtFile(const MachineFileRequest& request) override;
    LONG OpenRegistryKey(const std::string& path) override;
    LONG ReadRegistryValue(const std::string& keyPath, const std::string& name, RegistryValue* value) override;

    const std::string& Root() const { return m_root; }

private:
    std::string m_root;
    MachineRoot m_tree;
    CpuidSource m_cpuid;
};

}  // namespace kelvo_com
