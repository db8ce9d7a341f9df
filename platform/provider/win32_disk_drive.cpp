// Win32_DiskDrive: one object per whole disk, in disk order.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "platform/provider/block_disks.h"
#include "platform/provider/disk_facts.h"
#include "platform/provider/machine_class.h"
#include "platform/provider/machine_text.h"

namespace kelvo_com {

namespace {

// The lengths of the SCSI INQUIRY fields Windows builds the device
// identifier from.
constexpr std::size_t kVendorLength = 8;
constexpr std::size_t kProductLength = 16;
constexpr std::size_t kRevisionLength = 4;

// One field of a PnP device identifier as Windows writes it: cut to the
// field's length, no blanks at the ends, upper case, and each blank, comma,
// backslash or byte outside ASCII an underscore (the backslash separates the
// parts of the identifier). Control characters are left out.
std::string PnpField(const std::optional<std::string>& text, std::size_t maxLength = std::string::npos) {
    if (!text) return std::string();
    std::string field = TrimBlanks(WithoutControlCharacters(*text));
    if (field.size() > maxLength) field = TrimBlanks(field.substr(0, maxLength));
    field = UpperAscii(field);
    for (char& c : field) {
        if (c == ' ' || c == '\t' || c == ',' || c == '\\' || static_cast<unsigned char>(c) >= 0x80) c = '_';
    }
    return field;
}

// Windows' storage driver splits the model of an ATA disk at its first
// blank into the vendor and product fields ("Samsung SSD 860 EVO 500GB":
// VEN_SAMSUNG, PROD_SSD_860_EVO_500G); a model without a blank leaves the
// vendor empty ("ST1000DM003-1SB102": VEN_, PROD_ST1000DM003-1SB1).
void SplitAtaModel(const std::optional<std::string>& model, std::optional<std::string>* vendor,
                   std::optional<std::string>* product) {
    if (!model) return;
    const std::size_t blank = model->find(' ');
    if (blank == std::string::npos) {
        *product = *model;
    } else {
        *vendor = model->substr(0, blank);
        *product = TrimBlanks(model->substr(blank + 1));
    }
}

std::uint32_t Fnv1a(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// The instance part of the identifier. The serial number where the disk
// has one; else its world wide name; else, in the form of Windows' own
// instance identifiers, a hash of the device path (the basis of
// /dev/disk/by-path, which survives a restart) with the disk's identity and
// size, so that the value does not hang on the order the kernel found the
// disks in.
std::string Instance(const DiskFacts& facts) {
    if (facts.serial) return PnpField(facts.serial);
    if (facts.wwid) return PnpField(facts.wwid);
    const std::string basis = facts.devicePath + '\n' + facts.vendor.value_or("") + '\n' +
                              facts.model.value_or("") + '\n' + facts.size.value_or("");
    char text[32];
    std::snprintf(text, sizeof text, "4&%08X&0", static_cast<unsigned>(Fnv1a(basis)));
    return text;
}

std::string PnpDeviceId(const DiskFacts& facts) {
    std::optional<std::string> vendor;
    std::optional<std::string> product = facts.model;
    switch (facts.bus) {
        case DiskBus::Ata:
            product.reset();
            SplitAtaModel(facts.model, &vendor, &product);
            break;
        case DiskBus::Nvme:
            vendor = "NVME";
            break;
        case DiskBus::Virtio:
            // What Windows' virtio-blk driver answers to INQUIRY.
            vendor = "Red Hat";
            product = "VirtIO";
            break;
        case DiskBus::Scsi:
        case DiskBus::Usb:
        case DiskBus::Other:
            vendor = facts.vendor;
            break;
    }
    std::string id = facts.bus == DiskBus::Usb ? "USBSTOR\\DISK" : "SCSI\\DISK";
    id += "&VEN_" + PnpField(vendor, kVendorLength);
    id += "&PROD_" + PnpField(product, kProductLength);
    if (facts.bus == DiskBus::Usb) id += "&REV_" + PnpField(facts.revision, kRevisionLength);
    id += "\\" + Instance(facts);
    return id;
}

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

void FillDiskDrives(const MachineContext& context, const MachineClass& table, std::vector<MachineRow>* rows) {
    const std::vector<std::string> disks = ReadWholeDisks(context.root);
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const DiskFacts facts = ReadDiskFacts(context.root, disks[i]);
        MachineRow& row = table.AddRow(rows);
        row.Set("DeviceID", TextValue("\\\\.\\PHYSICALDRIVE" + std::to_string(i)));
        row.Set("Index", WmiValue::Int32(static_cast<int32_t>(i)));
        row.Set("InterfaceType", TextValue(InterfaceType(facts.bus)));
        row.Set("Model", TextOrNull(WindowsModel(facts)));
        row.Set("PNPDeviceID", TextValue(PnpDeviceId(facts)));
        row.Set("SerialNumber", TextOrNull(facts.serial));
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
