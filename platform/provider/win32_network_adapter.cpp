// Win32_NetworkAdapter: one object per network interface, in interface index
// order.
#include <string>

#include "platform/provider/machine_class.h"
#include "platform/provider/machine_connection.h"
#include "platform/provider/machine_text.h"
#include "platform/provider/network_interfaces.h"

namespace kelvo_com {

namespace {

void FillNetworkAdapters(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows) {
    const std::shared_ptr<const std::vector<NetworkInterface>> nics = context.connection.NetworkInterfaces(context.deadline);
    rows->reserve(nics->size());
    for (const NetworkInterface& nic : *nics) {
        MachineRow& row = table.AddRow(rows);
        // Windows lists only installed adapters; every interface the kernel
        // shows has its driver bound.
        row.Set("Installed", WmiValue::Bool(true));
        row.Set("Name", TextValue(nic.name));
        row.Set("Index", Int32OrNull(nic.index));
        if (nic.index) row.Set("DeviceID", TextValue(std::to_string(*nic.index)));
        row.Set("MACAddress", TextOrNull(WindowsMacAddress(nic)));
        // 0 is "Ethernet 802.3" in the value map of AdapterTypeID; Windows
        // leaves the type null for adapters that are no LAN adapters.
        if (IsEthernetType(nic)) row.Set("AdapterTypeID", WmiValue::Int32(0));
        row.Set("PhysicalAdapter", DeferredMachineValue([root = context.root, name = nic.name] {
                    return WmiValue::Bool(IsOnBusDevice(*root, name));
                }));
    }
}

}  // namespace

const MachineClass& Win32NetworkAdapterClass() {
    static const MachineClass table{
        "Win32_NetworkAdapter",
        {"AdapterTypeID", "DeviceID", "Index", "Installed", "MACAddress", "Name", "PhysicalAdapter"},
        FillNetworkAdapters,
    };
    return table;
}

}  // namespace kelvo_com
