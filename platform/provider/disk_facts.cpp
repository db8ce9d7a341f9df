#include "platform/provider/disk_facts.h"

#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/provider/machine_text.h"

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

std::vector<std::string> PathSegments(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

// "usb2", "ata1", "virtio3": a name followed by a number.
bool IsNumbered(const std::string& segment, const std::string& prefix) {
    return segment.size() > prefix.size() && segment.compare(0, prefix.size(), prefix) == 0 &&
           ParseDecimal(segment.substr(prefix.size())).has_value();
}

bool HasSegment(const std::string& path, const std::string& prefix) {
    for (const std::string& segment : PathSegments(path)) {
        if (IsNumbered(segment, prefix)) return true;
    }
    return false;
}

std::string ParentPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The E: lines (udev properties) of a disk's entry in the udev database,
// read when the first property is asked for: most disks never need it.
class UdevEntry {
public:
    UdevEntry(const MachineRoot& root, const MachineFolder& disk) : m_root(root), m_disk(disk) {}

    std::optional<std::string> Property(const std::string& key) {
        Load();
        const std::string prefix = "E:" + key + "=";
        std::size_t start = 0;
        while (start < m_text.size()) {
            std::size_t end = m_text.find('\n', start);
            if (end == std::string::npos) end = m_text.size();
            if (m_text.compare(start, prefix.size(), prefix) == 0) {
                return m_text.substr(start + prefix.size(), end - start - prefix.size());
            }
            start = end + 1;
        }
        return std::nullopt;
    }

private:
    // The entry is named by the disk's <major>:<minor>.
    void Load() {
        if (m_loaded) return;
        m_loaded = true;
        const std::optional<std::string> majorMinor = m_disk.ReadText("dev");
        if (!majorMinor) return;
        if (std::optional<std::string> text = m_root.ReadText("run/udev/data/b" + TrimBlanks(*majorMinor))) {
            m_text = std::move(*text);
        }
    }

    const MachineRoot& m_root;
    const MachineFolder& m_disk;
    bool m_loaded = false;
    std::string m_text;
};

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

// The device's vendor attribute, read once however many rules ask for it.
class DeviceVendor {
public:
    explicit DeviceVendor(const MachineFolder& device) : m_device(device) {}

    const std::optional<std::string>& Get() {
        if (!m_read) {
            m_read = true;
            m_vendor = Clean(m_device.ReadText("vendor"));
        }
        return m_vendor;
    }

private:
    const MachineFolder& m_device;
    bool m_read = false;
    std::optional<std::string> m_vendor;
};

DiskBus FindBus(const std::string& name, const std::string& devicePath, const MachineFolder& device,
                DeviceVendor& vendor) {
    if (HasSegment(devicePath, "usb")) return DiskBus::Usb;
    if (name.compare(0, 4, "nvme") == 0) return DiskBus::Nvme;
    if ((vendor.Get() && *vendor.Get() == "ATA") || HasSegment(devicePath, "ata")) return DiskBus::Ata;
    const std::vector<std::string> segments = PathSegments(devicePath);
    if ((!segments.empty() && IsNumbered(segments.back(), "virtio")) || name.compare(0, 2, "vd") == 0) {
        return DiskBus::Virtio;
    }
    if (vendor.Get() || device.Exists("model")) return DiskBus::Scsi;
    return DiskBus::Other;
}

// The USB device a disk sits on is the nearest folder above the disk's
// device that has idVendor; its serial is the one Windows shows for USB
// storage.
std::optional<std::string> UsbDeviceSerial(const MachineRoot& root, const std::string& devicePath) {
    for (std::string path = devicePath; !path.empty(); path = ParentPath(path)) {
        if (root.Exists(JoinPath(path, "idVendor"))) return Clean(root.ReadText(JoinPath(path, "serial")));
    }
    return std::nullopt;
}

// One place a serial number may be read from, asked only when the places
// before it gave none.
using SerialSource = std::function<std::optional<std::string>()>;

std::optional<std::string> FirstSerial(std::initializer_list<SerialSource> sources) {
    for (const SerialSource& source : sources) {
        if (std::optional<std::string> serial = Clean(source())) return serial;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> SerialOfVpdPage80(const std::string& page) {
    if (page.size() < 4 || static_cast<unsigned char>(page[1]) != 0x80) return std::nullopt;
    const std::size_t length =
        (static_cast<std::size_t>(static_cast<unsigned char>(page[2])) << 8) | static_cast<unsigned char>(page[3]);
    return page.substr(4, length);  // a length past the end takes what is there
}

DiskFacts ReadDiskFacts(const MachineRoot& root, const std::string& name) {
    DiskFacts facts;
    facts.name = name;
    const std::string folderPath = "sys/block/" + name;
    if (std::optional<std::string> path = root.Resolve(folderPath + "/device")) {
        facts.devicePath = std::move(*path);
    } else if (std::optional<std::string> blockPath = root.Resolve(folderPath)) {
        facts.devicePath = std::move(*blockPath);
    } else {
        facts.devicePath = folderPath;
    }

    const MachineFolder folder = root.Folder(folderPath);
    const MachineFolder device = folder.Folder("device");
    DeviceVendor vendor(device);
    facts.bus = FindBus(name, facts.devicePath, device, vendor);
    UdevEntry udev(root, folder);

    switch (facts.bus) {
        case DiskBus::Nvme:
            // The namespace's device is its controller, which holds the
            // identity strings.
            facts.model = Clean(device.ReadText("model"));
            break;
        case DiskBus::Virtio:
            break;
        case DiskBus::Ata:
            // The SCSI model of a libata disk is the ATA model cut to 16
            // characters; udev keeps the whole of it.
            facts.vendor = vendor.Get();
            if (const std::optional<std::string> encoded = udev.Property("ID_MODEL_ENC")) {
                facts.model = Clean(DecodeUdevEscapes(*encoded));
            }
            if (!facts.model) facts.model = Clean(device.ReadText("model"));
            break;
        case DiskBus::Scsi:
            facts.vendor = vendor.Get();
            facts.model = Clean(device.ReadText("model"));
            break;
        case DiskBus::Usb:
            facts.vendor = vendor.Get();
            facts.model = Clean(device.ReadText("model"));
            facts.revision = Clean(device.ReadText("rev"));
            break;
        case DiskBus::Other:
            facts.vendor = vendor.Get();
            facts.model = Clean(device.ReadText("model"));
            if (!facts.model) facts.model = Clean(device.ReadText("name"));  // MMC/SD cards
            break;
    }

    const SerialSource vpdSerial = [&device]() -> std::optional<std::string> {
        const std::optional<std::string> page = device.ReadBytes("vpd_pg80", 4096);
        if (!page) return std::nullopt;
        return SerialOfVpdPage80(*page);
    };
    if (facts.bus == DiskBus::Usb) {
        facts.serial = FirstSerial({[&] { return UsbDeviceSerial(root, facts.devicePath); },
                                    [&] { return udev.Property("ID_SERIAL_SHORT"); }, vpdSerial});
    } else {
        facts.serial = FirstSerial({[&] { return folder.ReadText("serial"); },
                                    [&] { return device.ReadText("serial"); }, vpdSerial,
                                    [&] { return udev.Property("ID_SERIAL_SHORT"); },
                                    [&] { return udev.Property("ID_SERIAL"); }});
    }

    // The instance of a disk without a serial is made of these.
    if (!facts.serial) {
        facts.wwid = Clean(folder.ReadText("wwid"));
        if (!facts.wwid) facts.wwid = Clean(device.ReadText("wwid"));
        facts.size = Clean(folder.ReadText("size"));
    }
    return facts;
}

}  // namespace kelvo_com
