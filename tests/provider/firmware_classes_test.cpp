// The classes of the firmware's identity strings on machine trees:
// Win32_ComputerSystem, Win32_ComputerSystemProduct, Win32_BaseBoard and
// Win32_BIOS, each one object from sys/class/dmi/id.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/provider/machine_tree.h"

namespace kelvo_test {
namespace {

using namespace std::string_literals;

// The attributes as a QEMU/KVM guest's kernel shows them, with the line
// feed the kernel ends each with.
void AddGuestFirmware(MachineTree& tree) {
    const std::string dmi = "sys/devices/virtual/dmi/id/";
    tree.File(dmi + "sys_vendor", "QEMU\n");
    tree.File(dmi + "product_name", "Standard PC (Q35 + ICH9, 2009)\n");
    tree.File(dmi + "product_version", "pc-q35-7.2\n");
    tree.File(dmi + "product_uuid", "4c4c4544-0051-3010-8052-b4c04f384d32\n");
    tree.File(dmi + "product_serial", "VM-0042\n");
    tree.File(dmi + "board_vendor", "Red Hat\n");
    tree.File(dmi + "board_name", "RHEL\n");
    tree.File(dmi + "bios_vendor", "EFI Development Kit II / OVMF\n");
    tree.File(dmi + "bios_version", "0.0.0\n");
    tree.Link("sys/class/dmi/id", "../../devices/virtual/dmi/id");
}

struct ClassRow {
    const char* className;
    std::vector<std::pair<std::string, std::string>> properties;  // in the class's order
};

const std::vector<ClassRow>& GuestRows() {
    static const std::vector<ClassRow> rows = {
        {"Win32_ComputerSystem", {{"Manufacturer", "QEMU"}, {"Model", "Standard PC (Q35 + ICH9, 2009)"}}},
        {"Win32_ComputerSystemProduct",
         {{"Name", "Standard PC (Q35 + ICH9, 2009)"},
          {"UUID", "4C4C4544-0051-3010-8052-B4C04F384D32"},
          {"Vendor", "QEMU"},
          {"Version", "pc-q35-7.2"}}},
        {"Win32_BaseBoard", {{"Manufacturer", "Red Hat"}, {"Product", "RHEL"}}},
        {"Win32_BIOS",
         {{"Manufacturer", "EFI Development Kit II / OVMF"},
          {"SMBIOSBIOSVersion", "0.0.0"},
          {"SerialNumber", "VM-0042"},
          {"Version", "0.0.0"}}},
    };
    return rows;
}

TEST(FirmwareClasses, GiveOneObjectOfTheFirmwareStrings) {
    MachineTree tree;
    AddGuestFirmware(tree);
    for (const ClassRow& row : GuestRows()) {
        const auto objects = QueryObjects(tree.Root(), row.className);
        ASSERT_EQ(objects.size(), 1u) << row.className;
        std::vector<std::string> names, values, expectedNames, expectedValues;
        for (const auto& property : row.properties) {
            expectedNames.push_back(property.first);
            expectedValues.push_back(property.second);
            values.push_back(Show(objects[0], property.first));
        }
        EXPECT_EQ(PropertyNames(objects[0]), expectedNames) << row.className;
        EXPECT_EQ(values, expectedValues) << row.className;
    }
}

// Windows has these strings on every machine; a Linux machine without DMI
// (a virtual machine without SMBIOS, most Arm boards) still gives the one
// object, every property null, and so does a root-only attribute this
// user cannot read.
TEST(FirmwareClasses, GiveNullWhereTheKernelShowsNoString) {
    MachineTree tree;
    for (const ClassRow& row : GuestRows()) {
        const auto objects = QueryObjects(tree.Root(), row.className);
        ASSERT_EQ(objects.size(), 1u) << row.className;
        for (const auto& property : row.properties) {
            EXPECT_EQ(Show(objects[0], property.first), "(null)") << row.className << "." << property.first;
        }
    }
}

// An SMBIOS string ends at its zero byte; an attribute that carries one
// (a broken firmware table, a hostile tree) ends there too, and bytes that
// are no UTF-8 become U+FFFD.
TEST(FirmwareClasses, EndAStringAtItsZeroByte) {
    MachineTree tree;
    tree.File("sys/class/dmi/id/sys_vendor", "innotek GmbH\0VirtualBox\n"s);
    tree.File("sys/class/dmi/id/product_name", "\0"s);
    tree.File("sys/class/dmi/id/board_vendor", "Oracle\xff Corporation\n");
    tree.File("sys/class/dmi/id/product_uuid", "\n");
    EXPECT_EQ(Show(QueryObjects(tree.Root(), "Win32_ComputerSystem")[0], "Manufacturer"), "innotek GmbH");
    EXPECT_EQ(Show(QueryObjects(tree.Root(), "Win32_ComputerSystem")[0], "Model"), "");
    EXPECT_EQ(Show(QueryObjects(tree.Root(), "Win32_BaseBoard")[0], "Manufacturer"), "Oracle\xEF\xBF\xBD Corporation");
    EXPECT_EQ(Show(QueryObjects(tree.Root(), "Win32_ComputerSystemProduct")[0], "UUID"), "");
}

}  // namespace
}  // namespace kelvo_test
