/*
 * Builds the sysfs part of a test machine tree: a device's real folder and files below
 * sys/devices, and the relative symlinks that lead to it and out of it. The VPD helpers return raw
 * page bytes that can serve as the contents of a disk's files.
 */
#include "tests/provider/sysfs_devices.h"

namespace kelvo_test {

namespace {

// The relative link target that leads from the folder "from" to "to", both
// below sys/.
std::string RelativeTo(const std::string& from, const std::string& to) {
    std::string target;
    // The link lies inside "from", so one step up per slash ends at sys/:
    // "sys/devices/a/block/sda" has four slashes and gives "../../../../", to which "to" is added
    // without its leading "sys/".
    for (char c : from) {
        if (c == '/') target += "../";
    }
    return target + to.substr(4);
}

}  // namespace

void AddInterface(MachineTree& tree, const Interface& nic) {
    const std::string folder =
        nic.onBus ? "sys/devices/pci0000:00/0000:00:03.0/net/" + nic.name : "sys/devices/virtual/net/" + nic.name;
    tree.Folder(folder);
    tree.Link("sys/class/net/" + nic.name, "../../" + folder.substr(4));
    if (nic.ifindex) tree.File(folder + "/ifindex", *nic.ifindex + "\n");
    if (nic.type) tree.File(folder + "/type", *nic.type + "\n");
    if (nic.address) tree.File(folder + "/address", *nic.address + "\n");
    if (nic.flags) tree.File(folder + "/flags", *nic.flags + "\n");
    if (nic.onBus) tree.Link(folder + "/device", "../../../0000:00:03.0");
    if (nic.addrAssignType) tree.File(folder + "/addr_assign_type", *nic.addrAssignType + "\n");
    if (nic.master) tree.Link(folder + "/master", "../" + *nic.master);
}

void AddDisk(MachineTree& tree, const DiskSpec& disk) {
    const std::string device = "sys/devices/" + disk.device;
    const std::string block = "sys/devices/" + (disk.blockFolder.empty() ? disk.device + "/block/" + disk.name
                                                                          : disk.blockFolder);
    tree.Folder(device);
    for (const auto& file : disk.deviceFiles) tree.File(device + "/" + file.first, file.second);
    tree.Folder(block);
    for (const auto& file : disk.blockFiles) tree.File(block + "/" + file.first, file.second);

    // The links are relative, as sysfs writes them.
    tree.Link("sys/block/" + disk.name, "../" + block.substr(4));
    tree.Link(block + "/device", RelativeTo(block, device));
}

std::string VpdPage80(const std::string& serial) {
    // The length is given because the literal starts with a NUL; without it the string would come
    // out empty.
    std::string page("\x00\x80\x00", 3);
    page += static_cast<char>(serial.size());
    return page + serial;
}

std::string VpdPage89(const std::string& model, const std::string& serial) {
    std::string page(60 + 512, '\0');
    page[1] = '\x89';
    // Bytes 2 and 3 hold 0x0238 = 568, high byte first: the 572-byte page less its four-byte head.
    page[2] = '\x02';
    page[3] = '\x38';
    const auto put = [&page](std::size_t word, std::size_t words, std::string text) {
        // Pads with blanks or cuts to the field: 20 characters for the serial, 40 for the model.
        text.resize(2 * words, ' ');
        for (std::size_t i = 0; i < words; ++i) {
            // Swaps each pair: a serial "AB" at word 10 puts 'B' in page[80] and 'A' in page[81].
            page[60 + 2 * (word + i)] = text[2 * i + 1];
            page[60 + 2 * (word + i) + 1] = text[2 * i];
        }
    };
    put(10, 10, serial);
    put(27, 20, model);
    return page;
}

}  // namespace kelvo_test
