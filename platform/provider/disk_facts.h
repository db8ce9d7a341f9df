// What the machine tells about one whole disk without root rights: the bus
// it sits on, the identity strings of the device, and a serial number that
// stays the same when the machine restarts.
#pragma once

#include <optional>
#include <string>

#include "platform/provider/machine_root.h"

namespace kelvo_com {

enum class DiskBus {
    Ata,     // SATA or PATA through libata
    Scsi,    // SAS, parallel SCSI, virtio-scsi, iSCSI, ...
    Nvme,
    Virtio,  // virtio-blk
    Usb,     // USB mass storage (UAS or BOT)
    Other,   // MMC/SD, Xen, ...
};

struct DiskFacts {
    std::string name;  // "sda"
    DiskBus bus = DiskBus::Other;
    // Trimmed, without control characters; nothing when not readable or empty.
    std::optional<std::string> vendor;    // SCSI INQUIRY vendor ("ATA" for libata disks)
    std::optional<std::string> model;     // the device's model; the whole ATA model where udev has it
    std::optional<std::string> revision;  // firmware revision: read for USB disks, whose identifier holds it
    std::optional<std::string> serial;    // the first serial number a source gives
    // The device path with every link followed (the same path
    // /dev/disk/by-path is made from); and, read only for a disk without a
    // serial, the world wide name where the kernel shows one and the size.
    std::string devicePath;
    std::optional<std::string> wwid;
    std::optional<std::string> size;
};

DiskFacts ReadDiskFacts(const MachineRoot& root, const std::string& name);

// The serial number of a SCSI VPD page 0x80 (Unit Serial Number) as the
// kernel shows it in vpd_pg80: a four-byte header whose bytes 2 and 3 hold
// the length, then the serial. Nothing for another page or a short header.
std::optional<std::string> SerialOfVpdPage80(const std::string& page);

}  // namespace kelvo_com
