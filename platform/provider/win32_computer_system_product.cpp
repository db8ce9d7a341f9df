// Win32_ComputerSystemProduct: the product the machine is, with its UUID.
#include "platform/provider/dmi_strings.h"

namespace kelvo_com {

namespace {

// The kernel writes the UUID in lower case, Windows in upper case; both
// show the first three fields in the same (little-endian) byte order.
const DmiColumn kColumns[] = {
    {"Name", "product_name", false},
    {"UUID", "product_uuid", true},
    {"Vendor", "sys_vendor", false},
    {"Version", "product_version", false},
};

void FillComputerSystemProduct(const MachineContext& context, const MachineClass& table,
                               std::vector<MachineRow>* rows) {
    FillFromDmi(context, table, rows, kColumns, sizeof kColumns / sizeof kColumns[0]);
}

}  // namespace

const MachineClass& Win32ComputerSystemProductClass() {
    static const MachineClass table{
        "Win32_ComputerSystemProduct",
        {"Name", "UUID", "Vendor", "Version"},
        FillComputerSystemProduct,
    };
    return table;
}

}  // namespace kelvo_com
