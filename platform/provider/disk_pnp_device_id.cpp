#include "platform/provider/disk_pnp_device_id.h"

#include <cstdint>
#include <optional>

#include "platform/provider/machine_text.h"

namespace kelvo_com {

namespace {

// The lengths of the SCSI INQUIRY fields Windows builds the device
// identifier from, and of the product name of an SD (5) or eMMC (6) card.
constexpr std::size_t kVendorLength = 8;
constexpr std::size_t kProductLength = 16;
constexpr std::size_t kRevisionLength = 4;
constexpr std::size_t kCardNameLength = 6;

// One field of a PnP device identifier as Windows writes it: cut to the
// field's length, no blanks at the ends, upper case, and each blank, comma,
// backslash or byte outside ASCII an underscore (the backslash separates the
// parts of the identifier, and Windows allows neither blanks nor commas in
// one). Control characters are left out. What is left is printable ASCII.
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
    const std::string trimmed = TrimBlanks(*model);
    const std::size_t blank = trimmed.find(' ');
    if (blank == std::string::npos) {
        *product = trimmed;
    } else {
        *vendor = trimmed.substr(0, blank);
        *product = TrimBlanks(trimmed.substr(blank + 1));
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

// Exactly digits upper-case hexadecimal digits: the fields of the form
// have a fixed width (the card register's, the one byte of each part of a
// SCSI address on Windows), and a number wider than its field keeps its
// lowest digits, as a text field keeps its first characters.
std::string Hex(unsigned long long value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

// The part before the instance, with the backslash that ends it.
std::string DeviceIdPart(const DiskFacts& facts) {
    if (facts.bus == DiskBus::Mmc) {
        // The form of Windows' SD bus driver, from the card identification
        // register: manufacturer (2 hex digits), OEM (4), product name and
        // the product revision as "<hardware>.<firmware>".
        std::string id = "SD\\VID_";
        if (facts.cardManufacturer) id += Hex(*facts.cardManufacturer, 2);
        id += "&OID_";
        if (facts.cardOem) id += Hex(*facts.cardOem, 4);
        id += "&PID_" + PnpField(facts.model, kCardNameLength);
        id += "&REV_";
        if (facts.cardHardwareRevision && facts.cardFirmwareRevision) {
            id += Hex(*facts.cardHardwareRevision, 1) + "." + Hex(*facts.cardFirmwareRevision, 1);
        }
        return id + "\\";
    }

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
        default:
            vendor = facts.vendor;
            break;
    }
    std::string id = facts.bus == DiskBus::Usb ? "USBSTOR\\DISK" : "SCSI\\DISK";
    id += "&VEN_" + PnpField(vendor, kVendorLength);
    id += "&PROD_" + PnpField(product, kProductLength);
    if (facts.bus == DiskBus::Usb) id += "&REV_" + PnpField(facts.revision, kRevisionLength);
    return id + "\\";
}

// The address field Windows ends an instance with: the LUN of a USB disk;
// bus, target and LUN (two hex digits each) of any other, zero where the
// disk has no SCSI address.
std::string AddressField(const DiskFacts& facts) {
    const ScsiAddress address = facts.scsiAddress.value_or(ScsiAddress());
    if (facts.bus == DiskBus::Usb) return std::to_string(address.lun);
    return Hex(address.channel, 2) + Hex(address.target, 2) + Hex(address.lun, 2);
}

// In the form of Windows' own instance identifiers, "4&<hash>&0": a hash of
// the device path (the basis of /dev/disk/by-path, which survives a
// restart) with the disk's identity and size, so that the value does not
// hang on the order the kernel found the disks in.
std::string HashInstance(const DiskFacts& facts) {
    const std::string basis = facts.devicePath + '\n' + facts.vendor.value_or("") + '\n' +
                              facts.model.value_or("") + '\n' + facts.size.value_or("");
    return "4&" + Hex(Fnv1a(basis), 8) + "&0";
}

}  // namespace

std::string DiskPnpDeviceId(const DiskFacts& facts) {
    std::string id = DeviceIdPart(facts);

    // The serial number where the disk has one, else its world wide name,
    // else the hash with the address field. A USB disk's instance ends in
    // its LUN whatever comes before it, as Windows' does, so that the
    // units of one card reader differ.
    std::string instance = PnpField(facts.serial);
    if (instance.empty()) instance = PnpField(facts.wwid);
    std::string end;
    if (instance.empty()) {
        instance = HashInstance(facts);
        end = "&" + AddressField(facts);
    } else if (facts.bus == DiskBus::Usb) {
        end = "&" + AddressField(facts);
    }
    // Only the serial or name gives way to the bound, at its end.
    const std::size_t room = kMaxPnpDeviceIdLength - id.size() - end.size();
    if (instance.size() > room) instance.resize(room);
    return id + instance + end;
}

}  // namespace kelvo_com
