// A network interface and a disk written into a machine tree as sysfs lays
// them out: the device's folder below sys/devices, linked from
// sys/class/net or sys/block, with relative links as the kernel writes them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/provider/machine_tree.h"

namespace kelvo_test {

// One interface as sysfs shows it; a field left empty is a missing file
// (or, for master, no link).
struct Interface {
    std::string name;
    std::optional<std::string> ifindex;
    std::optional<std::string> type;
    std::optional<std::string> address;
    std::optional<std::string> flags;
    bool onBus = false;
    std::optional<std::string> addrAssignType = std::nullopt;  // NET_ADDR_*: 0 permanent, 1 random, 2 stolen, 3 set
    std::optional<std::string> master = std::nullopt;          // the bridge, bond or team the interface is a port of
};

// The interface lives in sys/devices and is linked from sys/class/net, as
// on a real machine; one on a bus has a "device" link to its PCI function.
void AddInterface(MachineTree& tree, const Interface& nic);

using Files = std::vector<std::pair<std::string, std::string>>;

// A disk "name" whose block folder lies at <device>/block/<name> (or, for
// NVMe, beside the namespace's controller), with files of its own and files
// of its device. Paths are relative to sys/devices.
struct DiskSpec {
    std::string name;
    std::string device;  // the device folder, relative to sys/devices
    Files deviceFiles;
    Files blockFiles;
    std::string blockFolder;  // relative to sys/devices; default <device>/block/<name>
};

// The disk's folders and files, linked from sys/block, with a "device" link
// up to the device that holds its identity strings.
void AddDisk(MachineTree& tree, const DiskSpec& disk);

// The SCSI Unit Serial Number VPD page (0x80) as the kernel shows it in a
// disk device's vpd_pg80: a four-byte head, the last byte the serial's
// length, then the serial as the disk gives it (padding included).
std::string VpdPage80(const std::string& serial);

// The ATA Information VPD page (0x89) as libata writes it in vpd_pg89: a
// 60-byte head, then the disk's IDENTIFY DEVICE data, whose strings hold
// two characters to a 16-bit word, the first in the high byte, padded with
// blanks.
std::string VpdPage89(const std::string& model, const std::string& serial);

}  // namespace kelvo_test
