// Win32_NetworkAdapterConfiguration: one object per network interface, the
// same interfaces in the same order as Win32_NetworkAdapter of the same
// connection.
#include "platform/provider/machine_class.h"
#include "platform/provider/machine_connection.h"
#include "platform/provider/machine_text.h"
#include "platform/provider/network_interfaces.h"

namespace kelvo_com {

namespace {

void FillConfigurations(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows) {
    const std::shared_ptr<const std::vector<NetworkInterface>> nics = context.connection.NetworkInterfaces(context.deadline);
    rows->reserve(nics->size());
    for (const NetworkInterface& nic : *nics) {
        MachineRow& row = table.AddRow(rows);
        row.Set("Index", Int32OrNull(nic.index));
        row.Set("MACAddress", TextOrNull(WindowsMacAddress(nic)));
        // When the flags cannot be read the value stays null: the machine
        // did not say, and a reader takes null as "no".
        if (const std::optional<bool> enabled = WindowsIpEnabled(nic)) row.Set("IPEnabled", WmiValue::Bool(*enabled));
    }
}

}  // namespace

const MachineClass& Win32NetworkAdapterConfigurationClass() {
    static const MachineClass table{
        "Win32_NetworkAdapterConfiguration",
        {"Index", "IPEnabled", "MACAddress"},
        FillConfigurations,
    };
    return table;
}

}  // namespace kelvo_com
