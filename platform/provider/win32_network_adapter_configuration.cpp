// Win32_NetworkAdapterConfiguration: one object per network interface, in
// the same order as Win32_NetworkAdapter.
#include "platform/provider/machine_class.h"
#include "platform/provider/machine_text.h"
#include "platform/provider/network_interfaces.h"

namespace kelvo_com {

namespace {

constexpr unsigned long long kIffUp = 0x1;

void FillConfigurations(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows) {
    NetworkFactsWanted wanted;
    wanted.flags = true;  // IPEnabled
    for (const NetworkInterface& nic : ReadNetworkInterfaces(context.root, wanted)) {
        MachineRow& row = table.AddRow(rows);
        row.Set("Index", Int32OrNull(nic.index));
        row.Set("MACAddress", TextOrNull(WindowsMacAddress(nic)));
        // Administratively up. When the flags cannot be read the value stays
        // null: the machine did not say, and a reader takes null as "no".
        if (nic.flags) row.Set("IPEnabled", WmiValue::Bool((*nic.flags & kIffUp) != 0));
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
