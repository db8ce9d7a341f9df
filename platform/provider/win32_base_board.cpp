// Win32_BaseBoard: the main board.
#include "platform/provider/dmi_strings.h"

namespace kelvo_com {

namespace {

const DmiColumn kColumns[] = {
    {"Manufacturer", "board_vendor", false},
    {"Product", "board_name", false},
};

void FillBaseBoard(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows) {
    // The row count comes from the array itself, so it follows when kColumns grows.
    FillFromDmi(context, table, rows, kColumns, sizeof kColumns / sizeof kColumns[0]);
}

}  // namespace

const MachineClass& Win32BaseBoardClass() {
    // Built once, on the first call, even when several threads make it together; later calls
    // return the same object.
    static const MachineClass table{
        "Win32_BaseBoard",
        {"Manufacturer", "Product"},
        FillBaseBoard,
    };
    return table;
}

}  // namespace kelvo_com
