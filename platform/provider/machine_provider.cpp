#include "platform/provider/machine_provider.h"

#include <new>

#include "platform/com/wbem_interfaces.h"
#include "platform/provider/machine_connection.h"
#include "platform/provider/machine_files.h"
#include "platform/registry/machine_registry.h"

namespace kelvo_com {

// m_tree is built from m_root, so m_root must stay declared before it: members are initialised in
// the order of their declaration.
MachineProvider::MachineProvider(std::string root, CpuidSource cpuid)
    : m_root(std::move(root)), m_tree(m_root), m_cpuid(std::move(cpuid)) {
    // A source that knows no leaf replaces an empty one, so Cpuid can call m_cpuid without testing
    // it.
    if (!m_cpuid) m_cpuid = [](uint32_t) { return std::optional<CpuidRegisters>(); };
}

MachineProvider::~MachineProvider() = default;

bool MachineProvider::WatchesSteps() const { return false; }

HRESULT MachineProvider::QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) {
    try {
        // The connection lasts for this one query. It is built inside the try, so running out of
        // memory while building it also becomes a return code.
        return MachineConnection(m_root, m_cpuid).QueryClass(className, objects);
    } catch (const std::bad_alloc&) {
        return WBEM_E_OUT_OF_MEMORY;
    }
}

std::unique_ptr<WmiProviderConnection> MachineProvider::OpenConnection() {
    return std::make_unique<MachineConnection>(m_root, m_cpuid);
}

std::optional<CpuidRegisters> MachineProvider::Cpuid(uint32_t leaf) { return m_cpuid(leaf); }

MachineFileAnswer MachineProvider::LookAtFile(const MachineFileRequest& request) {
    return LookAtMachineTree(m_tree, request);
}

LONG MachineProvider::OpenRegistryKey(const std::string& path) { return MachineRegistryKey(path); }

LONG MachineProvider::ReadRegistryValue(const std::string& keyPath, const std::string& name, RegistryValue* value) {
    return MachineRegistryValue(m_tree, keyPath, name, value);
}

}  // namespace kelvo_com
