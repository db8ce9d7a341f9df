// Win32_DiskDrive: one object per whole disk, in disk order.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/provider/block_disks.h"
#include "platform/provider/disk_facts.h"
#include "platform/provider/disk_pnp_device_id.h"
#include "platform/provider/machine_class.h"
#include "platform/provider/machine_text.h"
#include "platform/provider/once_reading.h"

namespace kelvo_com {

namespace {

// The words joined by one blank, empty words left out.
std::string JoinWords(std::initializer_list<std::optional<std::string>> words) {
    std::string text;
    for (const std::optional<std::string>& word : words) {
        if (!word || word->empty()) continue;
        if (!text.empty()) text += ' ';
        text += *word;
    }
    return text;
}

// Model is the name Windows gives the disk device: the model of an ATA or
// NVMe disk; vendor and product with " SCSI Disk Device" for a SCSI disk and
// " USB Device" for a USB disk.
std::optional<std::string> WindowsModel(const DiskFacts& facts) {
    switch (facts.bus) {
        case DiskBus::Ata:
        case DiskBus::Nvme:
        case DiskBus::Mmc:
        case DiskBus::Other:
            return facts.model;
        case DiskBus::Virtio:
            return std::string("Red Hat VirtIO SCSI Disk Device");
        case DiskBus::Scsi:
            if (!facts.vendor && !facts.model) return std::nullopt;
            return JoinWords({facts.vendor, facts.model, std::string("SCSI Disk Device")});
        case DiskBus::Usb:
            if (!facts.vendor && !facts.model) return std::nullopt;
            return JoinWords({facts.vendor, facts.model, std::string("USB Device")});
    }
    return std::nullopt;
}

// Windows reports SATA disks behind AHCI as "IDE", NVMe, SAS and virtual
// disks as "SCSI".
const char* InterfaceType(DiskBus bus) {
    switch (bus) {
        case DiskBus::Ata: return "IDE";
        case DiskBus::Usb: return "USB";
        default: return "SCSI";
    }
}

using DiskFactsReading = OnceReading<DiskFacts>;

// A property made from the disk's facts, which are read when the first such
// property of the disk is read.
template <typename MakeValue>
WmiValue FromFacts(const std::shared_ptr<const DiskFactsReading>& facts, MakeValue makeValue) {
    return DeferredMachineValue([facts, makeValue] { return makeValue(facts->Get()); });
}

void FillDiskDrives(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows) {
    const std::vector<std::string> disks = ReadWholeDisks(*context.root);
    rows->reserve(disks.size());
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const auto facts = std::make_shared<const DiskFactsReading>(
            [root = context.root, name = disks[i]] { return ReadDiskFacts(*root, name); });
        MachineRow& row = table.AddRow(rows);
        row.Set("DeviceID", TextValue("\\\\.\\PHYSICALDRIVE" + std::to_string(i)));
        row.Set("Index", WmiValue::Int32(static_cast<int32_t>(i)));
        row.Set("InterfaceType", FromFacts(facts, [](const DiskFacts& f) { return TextValue(InterfaceType(f.bus)); }));
        row.Set("Model", FromFacts(facts, [](const DiskFacts& f) { return TextOrNull(WindowsModel(f)); }));
        row.Set("PNPDeviceID", FromFacts(facts, [](const DiskFacts& f) { return TextValue(DiskPnpDeviceId(f)); }));
        row.Set("SerialNumber", FromFacts(facts, [](const DiskFacts& f) { return TextOrNull(f.serial); }));
    }
}

}  // namespace

const MachineClass& Win32DiskDriveClass() {
    static const MachineClass table{
        "Win32_DiskDrive",
        {"DeviceID", "Index", "InterfaceType", "Model", "PNPDeviceID", "SerialNumber"},
        FillDiskDrives,
    };
    return table;
}

}  // namespace kelvo_com
