#include "platform/provider/machine_connection.h"

#include <new>

#include "platform/ascii_text.h"
#include "platform/com/wbem_interfaces.h"
#include "platform/provider/machine_class.h"

namespace kelvo_com {

namespace {

const MachineClass* FindClass(const std::string& className) {
    static const MachineClass* const tables[] = {
        &Win32NetworkAdapterClass(),
        &Win32NetworkAdapterConfigurationClass(),
        &Win32ProcessorClass(),
        &Win32DiskDriveClass(),
        &Win32ComputerSystemClass(),
        &Win32ComputerSystemProductClass(),
        &Win32BaseBoardClass(),
        &Win32BiosClass(),
    };
    for (const MachineClass* table : tables) {
        // WMI class names compare without regard to letter case.
        if (EqualsIgnoringAsciiCase(table->name, className)) return table;
    }
    return nullptr;
}

// Lets a fill call the source without testing it: an empty one becomes a function that returns no
// registers.
CpuidSource OrNoCpuid(CpuidSource cpuid) {
    if (cpuid) return cpuid;
    return [](uint32_t) { return std::optional<CpuidRegisters>(); };
}

}  // namespace

MachineConnection::MachineConnection(const std::string& root, CpuidSource cpuid)
    : m_root(std::make_shared<const MachineRoot>(root)), m_cpuid(OrNoCpuid(std::move(cpuid))) {}

MachineConnection::~MachineConnection() = default;

std::shared_ptr<const std::vector<NetworkInterface>> MachineConnection::NetworkInterfaces(
    const ReadingDeadline& deadline) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_interfaces) {
        m_interfaces = std::make_shared<const std::vector<NetworkInterface>>(ReadNetworkInterfaces(*m_root, deadline));
    }
    return m_interfaces;
}

std::shared_ptr<const MachineFolder> MachineConnection::FirmwareFolder() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_firmwareFolder) m_firmwareFolder = std::make_shared<const MachineFolder>(m_root->Folder("sys/class/dmi/id"));
    return m_firmwareFolder;
}

HRESULT MachineConnection::QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) {
    return QueryClassWithin(className, ReadingDeadline(), objects);
}

HRESULT MachineConnection::QueryClassWithin(const std::string& className, const ReadingDeadline& deadline,
                                            std::vector<WmiObjectData>* objects) {
    if (objects == nullptr) return WBEM_E_INVALID_PARAMETER;
    const MachineClass* table = FindClass(className);
    if (table == nullptr) return WBEM_E_INVALID_CLASS;

    // Nothing may leave the provider as an exception: the services object
    // above it speaks in HRESULTs.
    try {
        const MachineContext context{m_root, m_cpuid, *this, deadline};
        std::vector<MachineRow> rows;
        table->fill(context, *table, &rows);

        std::vector<WmiObjectData> result;
        result.reserve(rows.size());
        for (MachineRow& row : rows) result.push_back(row.TakeObject());
        *objects = std::move(result);
        return WBEM_S_NO_ERROR;
    } catch (const std::bad_alloc&) {
        return WBEM_E_OUT_OF_MEMORY;
    } catch (const ReadingRanOutOfTime&) {
        return WBEM_S_TIMEDOUT;
    } catch (const MachineReadFailure&) {
        // A fact the class needs could not be read: the query fails, rather
        // than answer for a machine without that fact.
        return WBEM_E_FAILED;
    } catch (...) {
        return WBEM_E_FAILED;
    }
}

}  // namespace kelvo_com
