// The machine provider's side of one WMI connection: it answers the
// connection's queries and keeps what they share, so that both network
// classes of one connection answer from one reading of the interfaces and
// the k-th configuration always belongs to the k-th adapter. A new
// connection reads the machine anew.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/wmi_provider.h"
#include "platform/provider/cpuid_source.h"
#include "platform/provider/machine_root.h"
#include "platform/provider/network_interfaces.h"

namespace kelvo_com {

class MachineConnection final : public WmiProviderConnection {
public:
    // cpuid as MachineProvider takes it; an empty function stands for a
    // processor without CPUID.
    MachineConnection(const std::string& root, CpuidSource cpuid);
    ~MachineConnection() override;

    // The objects of the class (any letter case of its name), or
    // WBEM_E_INVALID_CLASS, WBEM_E_INVALID_PARAMETER for a null objects,
    // WBEM_E_OUT_OF_MEMORY, or WBEM_E_FAILED when the reading fails (a fact
    // the class needs could not be read: file_access.h).
    // objects is replaced only on success.
    HRESULT QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) override;
    // The same, with WBEM_S_TIMEDOUT where a reading that had to start
    // again ran past the deadline.
    HRESULT QueryClassWithin(const std::string& className, const ReadingDeadline& deadline,
                             std::vector<WmiObjectData>* objects) override;

    // The interfaces as this connection's first network query read them:
    // one consistent snapshot (ReadNetworkInterfaces).
    std::shared_ptr<const std::vector<NetworkInterface>> NetworkInterfaces(const ReadingDeadline& deadline);

    // The folder of the firmware's strings (sys/class/dmi/id), opened by the
    // connection's first firmware query and held for the others; not open
    // where the machine has none.
    std::shared_ptr<const MachineFolder> FirmwareFolder();

private:
    const std::shared_ptr<const MachineRoot> m_root;
    const CpuidSource m_cpuid;
    std::mutex m_mutex;
    std::shared_ptr<const std::vector<NetworkInterface>> m_interfaces;  // null until read
    std::shared_ptr<const MachineFolder> m_firmwareFolder;               // null until opened
};

}  // namespace kelvo_com
