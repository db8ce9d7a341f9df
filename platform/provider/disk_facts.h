// What the machine tells about one whole disk without root rights: the bus
// it sits on, the identity strings of the device, and a serial number that
// stays the same when the machine restarts. The facts are made from the
// texts of a few sysfs files and the udev database, which ReadDiskFacts
// reads from the machine tree; DiskFactsFromTexts makes them from texts
// handed over, whatever their bytes, and touches no file itself.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/com/com_export.h"
#include "platform/provider/machine_root.h"

namespace kelvo_com {

enum class DiskBus {
    Ata,     // SATA or PATA through libata
    Scsi,    // SAS, parallel SCSI, virtio-scsi, iSCSI, ...
    Nvme,
    Virtio,  // virtio-blk
    Usb,     // USB mass storage (UAS or BOT)
    Mmc,     // SD cards and eMMC
    Other,   // Xen, ...
};

// Where a SCSI device sits: the host:channel:target:lun its sysfs folder is
// named by ("6:0:0:1").
struct ScsiAddress {
    unsigned long long host = 0;
    unsigned long long channel = 0;
    unsigned long long target = 0;
    unsigned long long lun = 0;
};

struct DiskFacts {
    std::string name;  // "sda"
    DiskBus bus = DiskBus::Other;
    // Trimmed, without control characters; nothing when not readable or empty.
    std::optional<std::string> vendor;    // SCSI INQUIRY vendor ("ATA" for libata disks)
    std::optional<std::string> model;     // the device's model; the whole ATA model where sysfs or udev has it
    std::optional<std::string> revision;  // firmware revision: read for USB disks, whose identifier holds it
    std::optional<std::string> serial;    // the first serial number a source gives
    // The device path with every link followed (the same path
    // /dev/disk/by-path is made from), relative to the root.
    std::string devicePath;
    // The SCSI address, where the device path ends in one.
    std::optional<ScsiAddress> scsiAddress;
    // SD and eMMC cards: the card identification register's fields as sysfs
    // shows them (manfid, oemid, hwrev, fwrev).
    std::optional<unsigned long long> cardManufacturer;
    std::optional<unsigned long long> cardOem;
    std::optional<unsigned long long> cardHardwareRevision;
    std::optional<unsigned long long> cardFirmwareRevision;
    // Read only for a disk without a serial: the world wide name where the
    // kernel shows one, and the size.
    std::optional<std::string> wwid;
    std::optional<std::string> size;
};

// The texts the facts of one disk are made of, each a file below the root
// (the device folder is sys/block/<d>/device).
enum class DiskText {
    DeviceVendor,     // device/vendor
    DeviceModel,      // device/model
    DeviceRevision,   // device/rev
    DeviceName,       // device/name (SD, eMMC)
    DeviceSerial,     // device/serial (NVMe, SD, eMMC)
    BlockSerial,      // sys/block/<d>/serial (virtio-blk)
    VpdPage80,        // device/vpd_pg80, bytes: the SCSI Unit Serial Number page
    VpdPage89,        // device/vpd_pg89, bytes: the ATA Information page
    UsbDeviceSerial,  // serial of the USB device the disk sits on
    UdevEntry,        // run/udev/data/b<major>:<minor>, the disk's udev database entry
    CardManufacturer, // device/manfid (SD, eMMC)
    CardOem,          // device/oemid
    CardHardwareRevision,  // device/hwrev
    CardFirmwareRevision,  // device/fwrev
    BlockWwid,        // sys/block/<d>/wwid
    DeviceWwid,       // device/wwid
    Size,             // sys/block/<d>/size
};

// Gives a text, or nothing where the file is missing or unreadable. Each
// text is asked for at most once, and only when the facts need it. The SCSI
// VPD pages (VpdPage80, VpdPage89) are asked for only of a disk behind SCSI
// (ATA, SCSI and USB buses), and only when the sources before them gave no
// serial (VpdPage80) or when the disk is ATA (VpdPage89, for its model).
using DiskTextSource = std::function<std::optional<std::string>(DiskText which)>;

// The facts of the disk named name (as in sys/block) whose device path is
// devicePath, from the texts source gives.
KELVO_COM_API DiskFacts DiskFactsFromTexts(const std::string& name, const std::string& devicePath,
                                           const DiskTextSource& source);

// The facts of sys/block/<name> in the machine tree.
DiskFacts ReadDiskFacts(const MachineRoot& root, const std::string& name);

// The serial number of a SCSI VPD page 0x80 (Unit Serial Number) as the
// kernel shows it in vpd_pg80: a four-byte header whose bytes 2 and 3 hold
// the length, then the serial. Nothing for another page or a short header.
std::optional<std::string> SerialOfVpdPage80(const std::string& page);

// The model and serial of an ATA disk from the SCSI VPD page 0x89 (ATA
// Information), which holds the disk's IDENTIFY DEVICE data: libata shows
// it in vpd_pg89 for every SATA disk, with the whole 40-character model.
struct AtaIdentity {
    std::optional<std::string> model;
    std::optional<std::string> serial;
};
AtaIdentity AtaIdentityOfVpdPage89(const std::string& page);

}  // namespace kelvo_com
