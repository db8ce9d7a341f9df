// Win32_DiskDrive on machine trees shaped like sysfs: each disk's folder
// sits below its bus device in sys/devices, linked from sys/block, with a
// "device" link up to the device that holds its identity strings.
#include <cctype>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/provider/machine_tree.h"
#include "tests/provider/sysfs_devices.h"

namespace kelvo_test {
namespace {

const char kDisk[] = "Win32_DiskDrive";

// What one disk shows: Windows' prefixes and fields, and after the last
// backslash our own instance (the serial, where Windows writes a
// bus-derived one).
struct DiskCase {
    const char* what;
    DiskSpec disk;
    Files otherFiles;  // the udev database, a USB device above the disk
    const char* pnpDeviceId;
    const char* model;
    const char* serialNumber;
    const char* interfaceType;
};

void PrintTo(const DiskCase& c, std::ostream* out) { *out << c.what; }

class DiskKinds : public ::testing::TestWithParam<DiskCase> {};

TEST_P(DiskKinds, ShowWindowsFieldsAndTheSerialInstance) {
    const DiskCase& c = GetParam();
    MachineTree tree;
    AddDisk(tree, c.disk);
    for (const auto& file : c.otherFiles) tree.File(file.first, file.second);

    const auto objects = QueryObjects(tree.Root(), kDisk);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Show(objects[0], "PNPDeviceID"), c.pnpDeviceId);
    EXPECT_EQ(Show(objects[0], "Model"), c.model);
    EXPECT_EQ(Show(objects[0], "SerialNumber"), c.serialNumber);
    EXPECT_EQ(Show(objects[0], "InterfaceType"), c.interfaceType);
    EXPECT_EQ(Show(objects[0], "Index"), "I4 0");
    EXPECT_EQ(Show(objects[0], "DeviceID"), "\\\\.\\PHYSICALDRIVE0");
    EXPECT_EQ(PropertyNames(objects[0]), (std::vector<std::string>{"DeviceID", "Index", "InterfaceType", "Model",
                                                                   "PNPDeviceID", "SerialNumber"}));
}

const char kAtaPort[] = "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0";
const char kUsbDisk[] = "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0";

const DiskCase kDiskCases[] = {
    {"SATA with a udev serial",
     {"sda", kAtaPort, {{"vendor", "ATA     \n"}, {"model", "Samsung SSD 860 \n"}, {"rev", "4B6Q\n"}, {"type", "0\n"}},
      {{"dev", "8:0\n"}, {"size", "976773168\n"}}, ""},
     {{"run/udev/data/b8:0",
       "S:disk/by-id/ata-Samsung_SSD_860_EVO_500GB_S3Z9NB0K123456X\nE:ID_ATA=1\n"
       "E:ID_MODEL=Samsung_SSD_860_EVO_500GB\nE:ID_MODEL_ENC=Samsung\\x20SSD\\x20860\\x20EVO\\x20500GB\\x20\\x20\n"
       "E:ID_SERIAL=Samsung_SSD_860_EVO_500GB_S3Z9NB0K123456X\nE:ID_SERIAL_SHORT=S3Z9NB0K123456X\n"}},
     "SCSI\\DISK&VEN_SAMSUNG&PROD_SSD_860_EVO_500G\\S3Z9NB0K123456X", "Samsung SSD 860 EVO 500GB", "S3Z9NB0K123456X",
     "IDE"},
    // Without udev: the model as the SCSI layer cuts it, the serial from
    // the VPD page; a model without a blank leaves the vendor empty.
    {"SATA with a VPD serial",
     {"sda", kAtaPort, {{"vendor", "ATA     \n"}, {"model", "ST1000DM003-1SB1\n"}, {"vpd_pg80", VpdPage80("            Z9A1B2C3")}},
      {{"dev", "8:0\n"}}, ""},
     {},
     "SCSI\\DISK&VEN_&PROD_ST1000DM003-1SB1\\Z9A1B2C3", "ST1000DM003-1SB1", "Z9A1B2C3", "IDE"},
    // The ATA Information page holds the whole model, where the SCSI model
    // is cut to 16 characters: the same identifier as with udev's model.
    {"SATA with the ATA Information page",
     {"sda", kAtaPort,
      {{"vendor", "ATA     \n"}, {"model", "Samsung SSD 860 \n"},
       {"vpd_pg80", VpdPage80("     S3Z9NB0K123456X")},
       {"vpd_pg89", VpdPage89("Samsung SSD 860 EVO 500GB", "     S3Z9NB0K123456X")}},
      {{"dev", "8:0\n"}}, ""},
     {},
     "SCSI\\DISK&VEN_SAMSUNG&PROD_SSD_860_EVO_500G\\S3Z9NB0K123456X", "Samsung SSD 860 EVO 500GB",
     "S3Z9NB0K123456X", "IDE"},
    {"NVMe",
     {"nvme0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0",
      {{"model", "Samsung SSD 970 EVO Plus 1TB            \n"},
       {"serial", "S4EWNX0N123456A     \n"},
       {"firmware_rev", "2B2QEXM7\n"}},
      {{"dev", "259:0\n"}, {"wwid", "eui.0025385b91b0c2a1\n"}},
      "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1"},
     {},
     "SCSI\\DISK&VEN_NVME&PROD_SAMSUNG_SSD_970\\S4EWNX0N123456A", "Samsung SSD 970 EVO Plus 1TB", "S4EWNX0N123456A",
     "SCSI"},
    // The serial of virtio-blk has no line feed and is padded with NULs.
    {"virtio",
     {"vda", "pci0000:00/0000:00:02.0/virtio1", {{"vendor", "0x1af4\n"}, {"device", "0x0002\n"}},
      {{"dev", "254:0\n"}, {"serial", std::string("vm-disk-01\0\0\0\0", 14)}}, ""},
     {},
     "SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\VM-DISK-01", "Red Hat VirtIO SCSI Disk Device", "vm-disk-01", "SCSI"},
    {"virtio-scsi",
     {"sda", "pci0000:00/0000:00:04.0/virtio2/host0/target0:0:0/0:0:0:0",
      {{"vendor", "QEMU    \n"}, {"model", "QEMU HARDDISK   \n"}, {"rev", "2.5+\n"}, {"vpd_pg80", VpdPage80("drive-scsi0")}},
      {{"dev", "8:0\n"}}, ""},
     {},
     "SCSI\\DISK&VEN_QEMU&PROD_QEMU_HARDDISK\\DRIVE-SCSI0", "QEMU QEMU HARDDISK SCSI Disk Device", "drive-scsi0",
     "SCSI"},
    // The serial of a USB disk is the USB device's, two levels above the
    // SCSI device; the bridge's VPD page says something else.
    {"USB",
     {"sdb", kUsbDisk,
      {{"vendor", "SanDisk \n"}, {"model", "Cruzer Blade    \n"}, {"rev", "1.00\n"}, {"vpd_pg80", VpdPage80("BRIDGE")}},
      {{"dev", "8:16\n"}}, ""},
     {{"sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/idVendor", "0781\n"},
      {"sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/serial", "4C530001230613118215\n"},
      {"sys/devices/pci0000:00/0000:00:14.0/usb2/idVendor", "1d6b\n"}},
     "USBSTOR\\DISK&VEN_SANDISK&PROD_CRUZER_BLADE&REV_1.00\\4C530001230613118215&0", "SanDisk Cruzer Blade USB Device",
     "4C530001230613118215", "USB"},
    // A USB device without a serial descriptor: udev's short serial.
    {"USB with a udev serial",
     {"sdb", kUsbDisk, {{"vendor", "Generic \n"}, {"model", "Flash Disk      \n"}, {"rev", "8.07\n"}},
      {{"dev", "8:16\n"}}, ""},
     {{"sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/idVendor", "058f\n"},
      {"run/udev/data/b8:16", "E:ID_SERIAL=Generic_Flash_Disk_A1B2C3D4-0:0\nE:ID_SERIAL_SHORT=A1B2C3D4\n"}},
     "USBSTOR\\DISK&VEN_GENERIC&PROD_FLASH_DISK&REV_8.07\\A1B2C3D4&0", "Generic Flash Disk USB Device", "A1B2C3D4", "USB"},
    // Control characters inside a serial are left out, blanks and commas
    // become underscores in the identifier.
    {"serial with control characters",
     {"sda", "pci0000:00/0000:00:10.0/host2/port-2:0/end_device-2:0/target2:0:0/2:0:0:0",
      {{"vendor", "SEAGATE \n"}, {"model", "ST4000NM0023    \n"}, {"serial", std::string("Z1Z\x01" "2 ab,\x7f" "C\n", 11)}},
      {{"dev", "8:0\n"}}, ""},
     {},
     "SCSI\\DISK&VEN_SEAGATE&PROD_ST4000NM0023\\Z1Z2_AB_C", "SEAGATE ST4000NM0023 SCSI Disk Device", "Z1Z2 ab,C", "SCSI"},
    // SD and eMMC cards in the form of Windows' SD bus driver, from the
    // card identification register as sysfs shows it.
    {"SD card",
     {"mmcblk0", "platform/fe340000.mmc/mmc_host/mmc0/mmc0:aaaa",
      {{"type", "SD\n"}, {"name", "SD32G\n"}, {"serial", "0x1234abcd\n"}, {"manfid", "0x000003\n"},
       {"oemid", "0x5344\n"}, {"hwrev", "0x8\n"}, {"fwrev", "0x0\n"}},
      {{"dev", "179:0\n"}}, ""},
     {},
     "SD\\VID_03&OID_5344&PID_SD32G&REV_8.0\\0X1234ABCD", "SD32G", "0x1234abcd", "SCSI"},
    {"eMMC",
     {"mmcblk1", "platform/fe330000.mmc/mmc_host/mmc1/mmc1:0001",
      {{"type", "MMC\n"}, {"name", "BJTD4R\n"}, {"serial", "0x5f1c2a3b\n"}, {"manfid", "0x000015\n"},
       {"oemid", "0x0100\n"}, {"hwrev", "0x0\n"}, {"fwrev", "0x6\n"}},
      {{"dev", "179:32\n"}}, ""},
     {},
     "SD\\VID_15&OID_0100&PID_BJTD4R&REV_0.6\\0X5F1C2A3B", "BJTD4R", "0x5f1c2a3b", "SCSI"},
    // A card reader that tells nothing of the card: the fields stay empty.
    {"SD card without identity",
     {"mmcblk0", "platform/fe340000.mmc/mmc_host/mmc0/mmc0:0001", {{"serial", "0x00000001\n"}},
      {{"dev", "179:0\n"}}, ""},
     {},
     "SD\\VID_&OID_&PID_&REV_\\0X00000001", "(null)", "0x00000001", "SCSI"},
};

INSTANTIATE_TEST_SUITE_P(DiskClass, DiskKinds, ::testing::ValuesIn(kDiskCases),
                         [](const ::testing::TestParamInfo<DiskCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p) {
                                 name += (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ? *p : '_';
                             }
                             return name;
                         });

DiskSpec SasDiskWithoutSerial(const std::string& name, const std::string& port) {
    return {name,
            "pci0000:00/0000:00:10.0/host2/port-2:" + port + "/end_device-2:" + port + "/target2:0:" + port + "/2:0:" +
                port + ":0",
            {{"vendor", "SEAGATE \n"}, {"model", "ST4000NM0023    \n"}},
            {{"dev", "8:0\n"}, {"size", "7814037168\n"}},
            ""};
}

// A disk that no source gives a serial for still gets an instance that the
// next query, and the next boot, gives again: it hangs on the device's
// place and identity, not on where the tree is or which disks came first.
TEST(DiskClass, DerivesAStableInstanceWithoutSerial) {
    MachineTree first;
    AddDisk(first, SasDiskWithoutSerial("sda", "0"));
    AddDisk(first, SasDiskWithoutSerial("sdb", "1"));
    MachineTree second;  // the same machine after a restart that found the disks the other way round
    AddDisk(second, SasDiskWithoutSerial("sdb", "0"));
    AddDisk(second, SasDiskWithoutSerial("sda", "1"));

    const auto before = QueryObjects(first.Root(), kDisk);
    const auto after = QueryObjects(second.Root(), kDisk);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(Show(before[0], "SerialNumber"), "(null)");
    const std::string instance0 = Show(before[0], "PNPDeviceID");
    const std::string instance1 = Show(before[1], "PNPDeviceID");
    // The address field holds bus, target and LUN of the SCSI address
    // ("2:0:<port>:0").
    EXPECT_TRUE(std::regex_match(instance0, std::regex(R"(SCSI\\DISK&VEN_SEAGATE&PROD_ST4000NM0023\\4&[0-9A-F]{8}&0&000000)")))
        << instance0;
    EXPECT_TRUE(std::regex_match(instance1, std::regex(R"(SCSI\\DISK&VEN_SEAGATE&PROD_ST4000NM0023\\4&[0-9A-F]{8}&0&000100)")))
        << instance1;
    EXPECT_NE(instance0.substr(0, instance0.size() - 7), instance1.substr(0, instance1.size() - 7));
    // sda and sdb swapped names: each physical disk keeps its identifier.
    EXPECT_EQ(Show(after[1], "PNPDeviceID"), instance0);
    EXPECT_EQ(Show(after[0], "PNPDeviceID"), instance1);
    EXPECT_EQ(ShowAll(QueryObjects(first.Root(), kDisk), "PNPDeviceID"), ShowAll(before, "PNPDeviceID"));
}

// The world wide name, where the kernel shows one, names the disk when no
// serial does.
TEST(DiskClass, UsesTheWorldWideNameWithoutSerial) {
    MachineTree tree;
    DiskSpec disk = SasDiskWithoutSerial("sda", "0");
    disk.deviceFiles.push_back({"wwid", "naa.5000c500a1b2c3d4\n"});
    AddDisk(tree, disk);
    const auto objects = QueryObjects(tree.Root(), kDisk);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Show(objects[0], "PNPDeviceID"), "SCSI\\DISK&VEN_SEAGATE&PROD_ST4000NM0023\\NAA.5000C500A1B2C3D4");
    EXPECT_EQ(Show(objects[0], "SerialNumber"), "(null)");
}

// Only whole disks count, in the kernel's own order within each driver.
TEST(DiskClass, ListsWholeDisksInDiskOrder) {
    MachineTree tree;
    // Each disk tells its name as its serial, to see the order by.
    for (const char* name : {"sdb", "sdaa", "sda", "nvme10n1", "nvme2n1", "vda", "mmcblk0", "xvda"}) {
        tree.File(std::string("sys/block/") + name + "/serial", std::string(name) + "\n");
    }
    for (const char* name : {"loop0", "loop12", "ram0", "zram0", "dm-0", "md0", "md127", "nbd3", "sr0", "fd0",
                             "mmcblk0boot0", "mmcblk0rpmb"}) {
        tree.File(std::string("sys/block/") + name + "/dev", "7:0\n");
    }
    tree.File("sys/block/sdc/device/type", "5\n");              // a DVD drive named like a disk
    tree.File("sys/block/sdd/partition", "1\n");                // a partition listed beside the disks
    tree.File("sys/block/nvme0c0n1/hidden", "1\n");             // one path of a multipath NVMe disk
    tree.File("sys/block/sda/sda1/partition", "1\n");           // partitions inside a disk's folder
    tree.File("sys/block/README", "not a device\n");

    const auto objects = QueryObjects(tree.Root(), kDisk);
    const std::vector<std::string> names = {"mmcblk0", "nvme2n1", "nvme10n1", "sda", "sdb", "sdaa", "vda", "xvda"};
    EXPECT_EQ(ShowAll(objects, "SerialNumber"), names);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(Show(objects[i], "Index"), "I4 " + std::to_string(i));
        EXPECT_EQ(Show(objects[i], "DeviceID"), "\\\\.\\PHYSICALDRIVE" + std::to_string(i));
    }
}

TEST(DiskClass, GivesNoObjectWithoutDisks) {
    MachineTree tree;
    EXPECT_TRUE(QueryObjects(tree.Root(), kDisk).empty());
    tree.File("sys/block/loop0/dev", "7:0\n");
    tree.File("sys/block/zram0/dev", "252:0\n");
    EXPECT_TRUE(QueryObjects(tree.Root(), kDisk).empty());
}

// A container or an early boot has no udev database: the SATA disk gives
// the same identifier, model and serial all the same, since sysfs's ATA
// Information page is read before udev.
TEST(DiskClass, GivesASataDiskTheSameIdentifierWithAndWithoutUdev) {
    const DiskSpec disk{"sda", kAtaPort,
                        {{"vendor", "ATA     \n"}, {"model", "WDC WD40EFRX-68N\n"},
                         {"vpd_pg80", VpdPage80("     WD-WCC7K1234567")},
                         {"vpd_pg89", VpdPage89("WDC WD40EFRX-68N32N0", "     WD-WCC7K1234567")}},
                        {{"dev", "8:0\n"}}, ""};
    MachineTree withUdev;
    AddDisk(withUdev, disk);
    withUdev.File("run/udev/data/b8:0",
                  "E:ID_MODEL=WDC_WD40EFRX-68N32N0\nE:ID_MODEL_ENC=WDC\\x20WD40EFRX-68N32N0\\x20\\x20\n"
                  "E:ID_SERIAL=WDC_WD40EFRX-68N32N0_WD-WCC7K1234567\nE:ID_SERIAL_SHORT=WD-WCC7K1234567\n");
    MachineTree withoutUdev;
    AddDisk(withoutUdev, disk);

    const auto with = QueryObjects(withUdev.Root(), kDisk);
    const auto without = QueryObjects(withoutUdev.Root(), kDisk);
    ASSERT_EQ(with.size(), 1u);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_EQ(Show(with[0], "PNPDeviceID"), "SCSI\\DISK&VEN_WDC&PROD_WD40EFRX-68N32N0\\WD-WCC7K1234567");
    for (const char* property : {"PNPDeviceID", "Model", "SerialNumber"}) {
        EXPECT_EQ(Show(without[0], property), Show(with[0], property)) << property;
    }
}

// Two logical units of one USB card reader share the USB device's serial;
// the LUN at the end of the instance tells them apart, as on Windows.
TEST(DiskClass, TellsTheLunsOfOneUsbReaderApart) {
    MachineTree tree;
    const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-4";
    for (const char* lun : {"0", "1"}) {
        const std::string name = std::string("sd") + (lun[0] == '0' ? "b" : "c");
        AddDisk(tree, {name, usb + "/1-4:1.0/host7/target7:0:0/7:0:0:" + lun,
                       {{"vendor", "Generic-\n"}, {"model", "Multi-Card      \n"}, {"rev", "1.00\n"}},
                       {{"dev", std::string("8:") + (lun[0] == '0' ? "16" : "32") + "\n"}}, ""});
    }
    tree.File("sys/devices/" + usb + "/idVendor", "0bda\n");
    tree.File("sys/devices/" + usb + "/serial", "20120501030900000\n");

    EXPECT_EQ(ShowAll(QueryObjects(tree.Root(), kDisk), "PNPDeviceID"),
              (std::vector<std::string>{"USBSTOR\\DISK&VEN_GENERIC-&PROD_MULTI-CARD&REV_1.00\\20120501030900000&0",
                                        "USBSTOR\\DISK&VEN_GENERIC-&PROD_MULTI-CARD&REV_1.00\\20120501030900000&1"}));
}

// A serial of 4 KiB: the identifier stops at Windows' bound of 199
// characters by cutting the serial, never the part before it nor the LUN
// after it; SerialNumber keeps the whole serial.
TEST(DiskClass, CutsALongSerialToTheBound) {
    std::string serial;
    while (serial.size() < 4096) serial += "0123456789abcdef";
    std::string shaped = serial;
    for (char& c : shaped) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Case {
        DiskSpec disk;
        Files otherFiles;
        std::string prefix;
        std::string end;
    };
    const std::string usb = "pci0000:00/0000:00:14.0/usb2/2-1";
    const Case cases[] = {
        {{"sda", "pci0000:00/0000:00:10.0/host2/port-2:0/end_device-2:0/target2:0:0/2:0:0:0",
          {{"vendor", "SEAGATE \n"}, {"model", "ST4000NM0023    \n"}}, {{"dev", "8:0\n"}}, ""},
         {{"run/udev/data/b8:0", "E:ID_SERIAL_SHORT=" + serial + "\n"}},
         "SCSI\\DISK&VEN_SEAGATE&PROD_ST4000NM0023\\",
         ""},
        {{"sdb", usb + "/2-1:1.0/host6/target6:0:0/6:0:0:0",
          {{"vendor", "SanDisk \n"}, {"model", "Cruzer Blade    \n"}, {"rev", "1.00\n"}}, {{"dev", "8:16\n"}}, ""},
         {{"sys/devices/" + usb + "/idVendor", "0781\n"}, {"sys/devices/" + usb + "/serial", serial + "\n"}},
         "USBSTOR\\DISK&VEN_SANDISK&PROD_CRUZER_BLADE&REV_1.00\\",
         "&0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disk.name);
        MachineTree tree;
        AddDisk(tree, c.disk);
        for (const auto& file : c.otherFiles) tree.File(file.first, file.second);

        const auto objects = QueryObjects(tree.Root(), kDisk);
        ASSERT_EQ(objects.size(), 1u);
        const std::string id = Show(objects[0], "PNPDeviceID");
        EXPECT_EQ(id.size(), 199u);
        EXPECT_EQ(id, c.prefix + shaped.substr(0, 199 - c.prefix.size() - c.end.size()) + c.end);
        EXPECT_EQ(Show(objects[0], "SerialNumber"), serial);
    }
}

}  // namespace
}  // namespace kelvo_test
