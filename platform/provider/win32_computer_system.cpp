// Win32_ComputerSystem: the machine as its firmware names it.
#include "platform/provider/dmi_strings.h"

namespace kelvo_com {

namespace {

// The first text of each row is a property name that also stands in the class table below.
const DmiColumn kColumns[] = {
    {"Manufacturer", "sys_vendor", false},
    {"Model", "product_name", false},
};

void FillComputerSystem(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows) {
    FillFromDmi(context, table, rows, kColumns, sizeof kColumns / sizeof kColumns[0]);
}

}  // namespace

const MachineClass& Win32ComputerSystemClass() {
    // A local static is initialised on first use, so the table is ready even if another static's
    // initialiser asks for it.
    static const MachineClass table{
        "Win32_ComputerSystem",
        {"Manufacturer", "Model"},
        FillComputerSystem,
    };
    return table;
}

}  // namespace kelvo_com
