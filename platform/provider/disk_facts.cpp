#include "platform/provider/disk_facts.h"

#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/provider/machine_text.h"
#include "platform/provider/once_reading.h"

namespace kelvo_com {

namespace {

// A cleaned identity string: no control characters, no blanks at the ends;
// nothing when that leaves no text.
std::optional<std::string> Clean(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string cleaned = TrimBlanks(WithoutControlCharacters(*text));
    if (cleaned.empty()) return std::nullopt;
    return cleaned;
}

std::vector<std::string_view> PathSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

// "usb2", "ata1", "virtio3": a name followed by a number.
bool IsNumbered(std::string_view segment, std::string_view prefix) {
    return segment.size() > prefix.size() && StartsWith(segment, prefix) &&
           ParseDecimal(segment.substr(prefix.size())).has_value();
}

bool HasSegment(const std::vector<std::string_view>& segments, std::string_view prefix) {
    for (std::string_view segment : segments) {
        if (IsNumbered(segment, prefix)) return true;
    }
    return false;
}

std::string ParentPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "6:0:0:1", the name of a SCSI device's folder: four decimal numbers.
std::optional<ScsiAddress> ParseScsiAddress(std::string_view segment) {
    unsigned long long parts[4];
    for (std::size_t i = 0; i < 4; ++i) {
        // A colon after each of the first three numbers; the fourth ends
        // the name.
        const bool last = i == 3;
        const std::size_t colon = segment.find(':');
        if (last != (colon == std::string_view::npos)) return std::nullopt;
        const std::optional<unsigned long long> part = DecimalDigits(segment.substr(0, colon));
        if (!part) return std::nullopt;
        parts[i] = *part;
        if (!last) segment.remove_prefix(colon + 1);
    }
    ScsiAddress address;
    address.host = parts[0];
    address.channel = parts[1];
    address.target = parts[2];
    address.lun = parts[3];
    return address;
}

// "8:0": two decimal numbers, as sysfs writes a device's numbers in dev.
bool IsMajorMinor(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != colon && (text[i] < '0' || text[i] > '9')) return false;
    }
    return true;
}

// udev writes "\x20" for each blank (and other unsafe byte) of an _ENC value.
std::string DecodeUdevEscapes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            if (const std::optional<unsigned long long> byte = ParseHex(text.substr(i + 2, 2))) {
                out.push_back(static_cast<char>(*byte));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The E: lines (udev properties) of the disk's entry in the udev database,
// read when the first property is asked for: most disks never need it.
class UdevEntry {
public:
    explicit UdevEntry(const DiskTextSource& source)
        : m_text([&source] { return source(DiskText::UdevEntry).value_or(std::string()); }) {}

    std::optional<std::string> Property(const std::string& key) const {
        const std::string_view text = m_text.Get();
        const std::string prefix = "E:" + key + "=";
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(start, end - start);
            if (StartsWith(line, prefix)) return std::string(line.substr(prefix.size()));
            start = end + 1;
        }
        return std::nullopt;
    }

private:
    OnceReading<std::string> m_text;
};

std::optional<unsigned long long> HexNumber(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return ParseHex(*text);
}

// An ATA string of IDENTIFY data: two characters to each 16-bit word, the
// first in the word's high byte, the words in little-endian order.
std::optional<std::string> AtaString(const std::string& identify, std::size_t word, std::size_t words) {
    const std::size_t start = 2 * word;
    if (identify.size() < start + 2 * words) return std::nullopt;
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
        text.push_back(identify[start + 2 * i + 1]);
        text.push_back(identify[start + 2 * i]);
    }
    return Clean(text);
}

// One disk's texts as the steps below read them: the source, and the texts
// that more than one step draws on, each read when a step first needs it.
struct DiskReading {
    explicit DiskReading(const DiskTextSource& textSource)
        : source(textSource),
          vendor([&textSource] { return Clean(textSource(DiskText::DeviceVendor)); }),
          model([&textSource] { return textSource(DiskText::DeviceModel); }),
          ata([&textSource] {
              const std::optional<std::string> page = textSource(DiskText::VpdPage89);
              return page ? AtaIdentityOfVpdPage89(*page) : AtaIdentity();
          }),
          udev(textSource) {}

    const DiskTextSource& source;
    OnceReading<std::optional<std::string>> vendor;  // device/vendor, cleaned
    OnceReading<std::optional<std::string>> model;   // device/model, as read
    OnceReading<AtaIdentity> ata;                    // the IDENTIFY data of vpd_pg89
    UdevEntry udev;
};

// The bus, from the name and the device path first; the vendor and the
// model are read only when those do not tell.
DiskBus FindBus(const std::string& name, const std::vector<std::string_view>& segments, const DiskReading& disk) {
    if (HasSegment(segments, "usb")) return DiskBus::Usb;
    if (StartsWith(name, "nvme")) return DiskBus::Nvme;
    if (StartsWith(name, "mmcblk") || HasSegment(segments, "mmc")) return DiskBus::Mmc;
    if ((!segments.empty() && IsNumbered(segments.back(), "virtio")) || StartsWith(name, "vd")) {
        return DiskBus::Virtio;
    }
    const std::optional<std::string>& vendor = disk.vendor.Get();
    if ((vendor && *vendor == "ATA") || HasSegment(segments, "ata")) return DiskBus::Ata;
    if (vendor || disk.model.Get()) return DiskBus::Scsi;
    return DiskBus::Other;
}

// The identity strings of the disk on its bus: the vendor and the model,
// and the revision or the card's fields where the bus has them.
void ReadIdentity(const DiskReading& disk, DiskFacts& facts) {
    const DiskTextSource& source = disk.source;
    switch (facts.bus) {
        case DiskBus::Nvme:
            // The namespace's device is its controller, which holds the
            // identity strings.
            facts.model = Clean(disk.model.Get());
            break;
        case DiskBus::Virtio:
            break;
        case DiskBus::Ata:
            // The SCSI model of a libata disk is the ATA model cut to 16
            // characters. The ATA Information page has the whole of it, as
            // has udev; the page comes first, so that the model is the same
            // with and without the udev database.
            facts.vendor = disk.vendor.Get();
            facts.model = disk.ata.Get().model;
            if (!facts.model) {
                if (const std::optional<std::string> encoded = disk.udev.Property("ID_MODEL_ENC")) {
                    facts.model = Clean(DecodeUdevEscapes(*encoded));
                }
            }
            if (!facts.model) facts.model = Clean(disk.model.Get());
            break;
        case DiskBus::Scsi:
            facts.vendor = disk.vendor.Get();
            facts.model = Clean(disk.model.Get());
            break;
        case DiskBus::Usb:
            facts.vendor = disk.vendor.Get();
            facts.model = Clean(disk.model.Get());
            facts.revision = Clean(source(DiskText::DeviceRevision));
            break;
        case DiskBus::Mmc:
            facts.model = Clean(source(DiskText::DeviceName));
            facts.cardManufacturer = HexNumber(source(DiskText::CardManufacturer));
            facts.cardOem = HexNumber(source(DiskText::CardOem));
            facts.cardHardwareRevision = HexNumber(source(DiskText::CardHardwareRevision));
            facts.cardFirmwareRevision = HexNumber(source(DiskText::CardFirmwareRevision));
            break;
        case DiskBus::Other:
            facts.vendor = disk.vendor.Get();
            facts.model = Clean(disk.model.Get());
            if (!facts.model) facts.model = Clean(source(DiskText::DeviceName));
            break;
    }
}

// The first source that gives a serial; each is read only when those
// before it gave none. A SCSI VPD page is read only from a disk behind
// SCSI (SATA through libata, SAS, virtio-scsi, USB storage), the only buses
// that have one: the kernel answers it from the copy it made when it found
// the disk, but it is the one read the disk's own state could hold up, so
// no other disk is asked for it (disk_facts.h).
std::optional<std::string> FindSerial(const DiskReading& disk, DiskBus bus) {
    const DiskTextSource& source = disk.source;
    const bool hasVpdPages = bus == DiskBus::Ata || bus == DiskBus::Scsi || bus == DiskBus::Usb;
    const auto vpdSerial = [&]() -> std::optional<std::string> {
        if (!hasVpdPages) return std::nullopt;
        const std::optional<std::string> page = source(DiskText::VpdPage80);
        if (!page) return std::nullopt;
        return SerialOfVpdPage80(*page);
    };
    const auto first = [](std::initializer_list<std::function<std::optional<std::string>()>> sources) {
        for (const auto& read : sources) {
            if (std::optional<std::string> serial = Clean(read())) return serial;
        }
        return std::optional<std::string>();
    };
    if (bus == DiskBus::Usb) {
        return first({[&] { return source(DiskText::UsbDeviceSerial); },
                      [&] { return disk.udev.Property("ID_SERIAL_SHORT"); }, vpdSerial});
    }
    return first({[&] { return source(DiskText::BlockSerial); }, [&] { return source(DiskText::DeviceSerial); },
                  vpdSerial, [&] { return bus == DiskBus::Ata ? disk.ata.Get().serial : std::nullopt; },
                  [&] { return disk.udev.Property("ID_SERIAL_SHORT"); },
                  [&] { return disk.udev.Property("ID_SERIAL"); }});
}

// What the instance of a disk without a serial is made of: the world wide
// name where the kernel shows one, and the size.
void ReadFallbackInstance(const DiskTextSource& source, DiskFacts& facts) {
    facts.wwid = Clean(source(DiskText::BlockWwid));
    if (!facts.wwid) facts.wwid = Clean(source(DiskText::DeviceWwid));
    facts.size = Clean(source(DiskText::Size));
}

}  // namespace

std::optional<std::string> SerialOfVpdPage80(const std::string& page) {
    if (page.size() < 4 || static_cast<unsigned char>(page[1]) != 0x80) return std::nullopt;
    const std::size_t length =
        (static_cast<std::size_t>(static_cast<unsigned char>(page[2])) << 8) | static_cast<unsigned char>(page[3]);
    return page.substr(4, length);  // a length past the end takes what is there
}

AtaIdentity AtaIdentityOfVpdPage89(const std::string& page) {
    // The page header (4 bytes), the translating layer's identity and the
    // device signature come first; the 512 bytes of IDENTIFY DEVICE data
    // start at byte 60.
    constexpr std::size_t kIdentifyOffset = 60;
    constexpr std::size_t kIdentifyLength = 512;
    AtaIdentity identity;
    if (page.size() < kIdentifyOffset + kIdentifyLength || static_cast<unsigned char>(page[1]) != 0x89) {
        return identity;
    }
    const std::string identify = page.substr(kIdentifyOffset, kIdentifyLength);
    identity.serial = AtaString(identify, 10, 10);  // words 10-19
    identity.model = AtaString(identify, 27, 20);   // words 27-46
    return identity;
}

DiskFacts DiskFactsFromTexts(const std::string& name, const std::string& devicePath, const DiskTextSource& source) {
    DiskFacts facts;
    facts.name = name;
    facts.devicePath = devicePath;
    const std::vector<std::string_view> segments = PathSegments(devicePath);
    if (!segments.empty()) facts.scsiAddress = ParseScsiAddress(segments.back());

    const DiskReading disk(source);
    facts.bus = FindBus(name, segments, disk);
    ReadIdentity(disk, facts);
    facts.serial = FindSerial(disk, facts.bus);
    if (!facts.serial) ReadFallbackInstance(source, facts);
    return facts;
}

DiskFacts ReadDiskFacts(const MachineRoot& root, const std::string& name) {
    const std::string folderPath = "sys/block/" + name;
    const MachineFolder folder = root.Folder(folderPath);
    const MachineFolder device = folder.Folder("device");
    // The open folder's own path where the kernel tells it, else the path
    // walked link by link.
    const auto resolve = [&root](const MachineFolder& open, const std::string& path) {
        std::optional<std::string> resolved = root.Resolve(open);
        if (!resolved && open.IsOpen()) resolved = root.Resolve(path);
        return resolved;
    };
    std::string devicePath = folderPath;
    if (std::optional<std::string> path = resolve(device, folderPath + "/device")) {
        devicePath = std::move(*path);
    } else if (std::optional<std::string> blockPath = resolve(folder, folderPath)) {
        devicePath = std::move(*blockPath);
    }

    const DiskTextSource source = [&](DiskText which) -> std::optional<std::string> {
        switch (which) {
            case DiskText::DeviceVendor: return device.ReadText("vendor");
            case DiskText::DeviceModel: return device.ReadText("model");
            case DiskText::DeviceRevision: return device.ReadText("rev");
            case DiskText::DeviceName: return device.ReadText("name");
            case DiskText::DeviceSerial: return device.ReadText("serial");
            case DiskText::BlockSerial: return folder.ReadText("serial");
            case DiskText::VpdPage80: return device.ReadBytes("vpd_pg80", 4096);
            case DiskText::VpdPage89: return device.ReadBytes("vpd_pg89", 4096);
            case DiskText::UsbDeviceSerial:
                // The USB device a disk sits on is the nearest folder above
                // the disk's device that has idVendor; its serial is the one
                // Windows shows for USB storage.
                for (std::string path = devicePath; !path.empty(); path = ParentPath(path)) {
                    if (root.Exists(JoinPath(path, "idVendor"))) return root.ReadText(JoinPath(path, "serial"));
                }
                return std::nullopt;
            case DiskText::UdevEntry: {
                // The entry is named by the disk's <major>:<minor>; a dev
                // of any other form names none (as a path, it would lead
                // out of the database).
                const std::optional<std::string> dev = folder.ReadText("dev");
                if (!dev) return std::nullopt;
                const std::string majorMinor = TrimBlanks(*dev);
                if (!IsMajorMinor(majorMinor)) return std::nullopt;
                return root.ReadText("run/udev/data/b" + majorMinor);
            }
            case DiskText::CardManufacturer: return device.ReadText("manfid");
            case DiskText::CardOem: return device.ReadText("oemid");
            case DiskText::CardHardwareRevision: return device.ReadText("hwrev");
            case DiskText::CardFirmwareRevision: return device.ReadText("fwrev");
            case DiskText::BlockWwid: return folder.ReadText("wwid");
            case DiskText::DeviceWwid: return device.ReadText("wwid");
            case DiskText::Size: return folder.ReadText("size");
        }
        return std::nullopt;
    };
    return DiskFactsFromTexts(name, devicePath, source);
}

}  // namespace kelvo_com
