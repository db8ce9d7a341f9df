// Win32_BIOS: the firmware, and the machine's serial number it carries.
#include "platform/provider/dmi_strings.h"

namespace kelvo_com {

namespace {

// SerialNumber is the system's serial (SMBIOS type 1), as Windows shows it
// here; Linux lets only root read it.
const DmiColumn kColumns[] = {
    {"Manufacturer", "bios_vendor", false},
    {"SMBIOSBIOSVersion", "bios_version", false},
    {"SerialNumber", "product_serial", false},
    {"Version", "bios_version", false},
};

void FillBios(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows) {
    FillFromDmi(context, table, rows, kColumns, sizeof kColumns / sizeof kColumns[0]);
}

}  // namespace

const MachineClass& Win32BiosClass() {
    static const MachineClass table{
        "Win32_BIOS",
        {"Manufacturer", "SMBIOSBIOSVersion", "SerialNumber", "Version"},
        FillBios,
    };
    return table;
}

}  // namespace kelvo_com
