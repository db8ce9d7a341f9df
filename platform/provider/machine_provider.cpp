#include "platform/provider/machine_provider.h"

#include <new>

#include "platform/com/wbem_interfaces.h"
#include "platform/provider/machine_connection.h"

namespace kelvo_com {

MachineProvider::MachineProvider(std::string root, CpuidSource cpuid)
    : m_root(std::move(root)), m_cpuid(std::move(cpuid)) {
    if (!m_cpuid) m_cpuid = [] { return std::optional<CpuidLeaf1>(); };
}

MachineProvider::~MachineProvider() = default;

bool MachineProvider::WatchesSteps() const { return false; }

HRESULT MachineProvider::QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) {
    try {
        return MachineConnection(m_root, m_cpuid).QueryClass(className, objects);
    } catch (const std::bad_alloc&) {
        return WBEM_E_OUT_OF_MEMORY;
    }
}

std::unique_ptr<WmiProviderConnection> MachineProvider::OpenConnection() {
    return std::make_unique<MachineConnection>(m_root, m_cpuid);
}

}  // namespace kelvo_com
