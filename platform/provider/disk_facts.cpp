#include "platform/provider/disk_facts.h"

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

// The E: lines (udev properties) of a disk's entry in the udev database.
class UdevEntry {
public:
    UdevEntry(const MachineRoot& root, const std::optional<std::string>& majorMinor) {
        if (!majorMinor) return;
        const std::optional<std::string> text = root.ReadText("run/udev/data/b" + TrimBlanks(*majorMinor));
        if (text) m_text = *text;
    }

    std::optional<std::string> Property(const std::string& key) const {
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

DiskBus FindBus(const MachineRoot& root, const std::string& name, const std::string& devicePath) {
    if (HasSegment(devicePath, "usb")) return DiskBus::Usb;
    if (name.compare(0, 4, "nvme") == 0) return DiskBus::Nvme;
    const std::string folder = "sys/block/" + name;
    const std::optional<std::string> vendor = Clean(root.ReadText(folder + "/device/vendor"));
    if ((vendor && *vendor == "ATA") || HasSegment(devicePath, "ata")) return DiskBus::Ata;
    const std::vector<std::string> segments = PathSegments(devicePath);
    if ((!segments.empty() && IsNumbered(segments.back(), "virtio")) || name.compare(0, 2, "vd") == 0) {
        return DiskBus::Virtio;
    }
    if (vendor || root.Exists(folder + "/device/model")) return DiskBus::Scsi;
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

std::optional<std::string> FirstSerial(const std::vector<std::optional<std::string>>& candidates) {
    for (const std::optional<std::string>& candidate : candidates) {
        if (std::optional<std::string> serial = Clean(candidate)) return serial;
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
    const std::string folder = "sys/block/" + name;
    facts.devicePath = root.Resolve(folder + "/device").value_or(root.Resolve(folder).value_or(folder));
    facts.bus = FindBus(root, name, facts.devicePath);

    const UdevEntry udev(root, root.ReadText(folder + "/dev"));
    const std::string device = folder + "/device/";

    switch (facts.bus) {
        case DiskBus::Nvme:
            // The namespace's device is its controller, which holds the
            // identity strings.
            facts.model = Clean(root.ReadText(device + "model"));
            facts.revision = Clean(root.ReadText(device + "firmware_rev"));
            break;
        case DiskBus::Virtio:
            break;
        case DiskBus::Ata:
            // The SCSI model of a libata disk is the ATA model cut to 16
            // characters; udev keeps the whole of it.
            facts.vendor = Clean(root.ReadText(device + "vendor"));
            if (const std::optional<std::string> encoded = udev.Property("ID_MODEL_ENC")) {
                facts.model = Clean(DecodeUdevEscapes(*encoded));
            }
            if (!facts.model) facts.model = Clean(root.ReadText(device + "model"));
            facts.revision = Clean(root.ReadText(device + "rev"));
            break;
        case DiskBus::Scsi:
        case DiskBus::Usb:
            facts.vendor = Clean(root.ReadText(device + "vendor"));
            facts.model = Clean(root.ReadText(device + "model"));
            facts.revision = Clean(root.ReadText(device + "rev"));
            break;
        case DiskBus::Other:
            facts.vendor = Clean(root.ReadText(device + "vendor"));
            facts.model = Clean(root.ReadText(device + "model"));
            if (!facts.model) facts.model = Clean(root.ReadText(device + "name"));  // MMC/SD cards
            break;
    }

    std::optional<std::string> vpdSerial;
    if (const std::optional<std::string> page = root.ReadBytes(device + "vpd_pg80", 4096)) {
        vpdSerial = SerialOfVpdPage80(*page);
    }
    if (facts.bus == DiskBus::Usb) {
        facts.serial = FirstSerial({UsbDeviceSerial(root, facts.devicePath), udev.Property("ID_SERIAL_SHORT"), vpdSerial});
    } else {
        facts.serial = FirstSerial({root.ReadText(folder + "/serial"), root.ReadText(device + "serial"), vpdSerial,
                                    udev.Property("ID_SERIAL_SHORT"), udev.Property("ID_SERIAL")});
    }

    facts.wwid = Clean(root.ReadText(folder + "/wwid"));
    if (!facts.wwid) facts.wwid = Clean(root.ReadText(device + "wwid"));
    facts.size = Clean(root.ReadText(folder + "/size"));
    return facts;
}

}  // namespace kelvo_com
