// One disk's facts made from sysfs and udev texts of any bytes, and the
// PNPDeviceID made from them. The input is a list of records, each one byte
// that names what it holds, two bytes of length (high byte first) and that
// many bytes (fewer where the input ends):
//   tag % 19 = 0   the disk's name ("sda"; it tells NVMe, SD and virtio disks)
//              1   its device path ("sys/devices/.../6:0:0:0")
//              2+k the text of DiskText k, in the order of the enum
// A text without a record is a missing file; a later record of a tag takes
// the place of an earlier one.
// Properties:
// - the facts ask for each text at most once;
// - every text the facts keep has no control characters, no blanks at its
//   ends, and is not empty;
// - the identifier has at most 199 characters, all printable ASCII but the
//   blank and the comma, and three parts with "\" between them: the prefix
//   of the disk's bus, the device part in its bus's form with each field
//   within its length, and an instance that is not empty;
// - the fields and the instance hold no lower-case letter;
// - a USB disk's instance ends in "&<LUN>"; a disk with neither serial nor
//   world wide name has "4&<hash>&0&<address>" as its instance.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/provider/disk_facts.h"
#include "platform/provider/disk_pnp_device_id.h"
#include "tests/fuzz/fuzz_property.h"

namespace {

using kelvo_com::DiskBus;
using kelvo_com::DiskFacts;
using kelvo_com::DiskText;
using kelvo_fuzz::RequireProperty;

constexpr std::size_t kTextCount = static_cast<std::size_t>(DiskText::Size) + 1;

struct DiskInput {
    std::string name;
    std::string devicePath;
    std::optional<std::string> texts[kTextCount];
};

DiskInput ReadInput(const uint8_t* pData, size_t nSize) {
    DiskInput input;
    size_t at = 0;
    while (at + 3 <= nSize) {
        const unsigned tag = pData[at] % (2 + kTextCount);
        size_t length = (static_cast<size_t>(pData[at + 1]) << 8) | pData[at + 2];
        at += 3;
        if (length > nSize - at) length = nSize - at;
        std::string bytes(reinterpret_cast<const char*>(pData) + at, length);
        at += length;
        if (tag == 0) {
            input.name = std::move(bytes);
        } else if (tag == 1) {
            input.devicePath = std::move(bytes);
        } else {
            input.texts[tag - 2] = std::move(bytes);
        }
    }
    return input;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void RequireCleanText(const std::optional<std::string>& text, const char* pszWhich) {
    if (!text) return;
    bool bClean = !text->empty() && !IsBlank(text->front()) && !IsBlank(text->back());
    for (char c : *text) bClean = bClean && !IsControl(c);
    RequireProperty(bClean, pszWhich);
}

bool AllOf(std::string_view text, bool (*test)(char)) {
    for (char c : text) {
        if (!test(c)) return false;
    }
    return true;
}

// "" or exactly nDigits upper-case hexadecimal digits.
bool IsHexField(std::string_view text, size_t nDigits) {
    return text.empty() || (text.size() == nDigits && AllOf(text, IsHexDigit));
}

// Whether text is a field of at most nMax characters, the separator, and
// what rest accepts, for some place of the separator (a field may hold "&",
// so every place is tried).
template <typename Rest>
bool Field(std::string_view text, std::string_view separator, size_t nMax, Rest rest) {
    for (size_t end = 0; end <= nMax && end <= text.size(); ++end) {
        if (text.substr(end, separator.size()) == separator && rest(text.substr(end + separator.size()))) {
            return true;
        }
    }
    return false;
}

bool IsDevicePart(DiskBus bus, std::string_view part) {
    if (bus == DiskBus::Mmc) {
        // VID_<2 hex>&OID_<4 hex>&PID_<at most 6>&REV_<hex.hex>, each may be empty.
        if (part.substr(0, 4) != "VID_") return false;
        part.remove_prefix(4);
        const size_t oid = part.find("&OID_");
        if (oid == std::string_view::npos || !IsHexField(part.substr(0, oid), 2)) return false;
        part.remove_prefix(oid + 5);
        const size_t pid = part.find("&PID_");
        if (pid == std::string_view::npos || !IsHexField(part.substr(0, pid), 4)) return false;
        part.remove_prefix(pid + 5);
        return Field(part, "&REV_", 6, [](std::string_view revision) {
            return revision.empty() ||
                   (revision.size() == 3 && IsHexDigit(revision[0]) && revision[1] == '.' && IsHexDigit(revision[2]));
        });
    }
    if (part.substr(0, 9) != "DISK&VEN_") return false;
    part.remove_prefix(9);
    if (bus == DiskBus::Virtio) return part == "RED_HAT&PROD_VIRTIO";
    if (bus == DiskBus::Nvme) return part.substr(0, 10) == "NVME&PROD_" && part.size() <= 10 + 16;
    const bool bUsb = bus == DiskBus::Usb;
    return Field(part, "&PROD_", 8, [bUsb](std::string_view product) {
        if (!bUsb) return product.size() <= 16;
        return Field(product, "&REV_", 16, [](std::string_view revision) { return revision.size() <= 4; });
    });
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "4&<8 hex>&0&" and the address: decimal (a USB disk's LUN) or 6 hex digits.
bool IsHashInstance(std::string_view instance, bool bUsb) {
    if (instance.size() < 13 || instance.substr(0, 2) != "4&" || !AllOf(instance.substr(2, 8), IsHexDigit) ||
        instance.substr(10, 3) != "&0&") {
        return false;
    }
    const std::string_view address = instance.substr(13);
    if (bUsb) return !address.empty() && AllOf(address, IsDigit);
    return address.size() == 6 && AllOf(address, IsHexDigit);
}

const char* Prefix(DiskBus bus) {
    switch (bus) {
        case DiskBus::Usb: return "USBSTOR";
        case DiskBus::Mmc: return "SD";
        default: return "SCSI";
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const DiskInput input = ReadInput(pData, nSize);
    unsigned asked[kTextCount] = {};
    const DiskFacts facts =
        kelvo_com::DiskFactsFromTexts(input.name, input.devicePath, [&](DiskText which) -> std::optional<std::string> {
            const size_t k = static_cast<size_t>(which);
            RequireProperty(k < kTextCount, "the facts ask for a text there is");
            RequireProperty(++asked[k] == 1, "each text is asked for at most once");
            return input.texts[k];
        });

    RequireCleanText(facts.vendor, "the vendor is clean text");
    RequireCleanText(facts.model, "the model is clean text");
    RequireCleanText(facts.revision, "the revision is clean text");
    RequireCleanText(facts.serial, "the serial is clean text");
    RequireCleanText(facts.wwid, "the world wide name is clean text");
    RequireCleanText(facts.size, "the size is clean text");

    const std::string id = kelvo_com::DiskPnpDeviceId(facts);
    RequireProperty(id.size() <= kelvo_com::kMaxPnpDeviceIdLength, "at most 199 characters");
    for (char c : id) {
        RequireProperty(c > 0x20 && c < 0x7f && c != ',', "printable ASCII without blanks or commas");
    }
    const size_t first = id.find('\\');
    const size_t second = first == std::string::npos ? first : id.find('\\', first + 1);
    RequireProperty(second != std::string::npos && id.find('\\', second + 1) == std::string::npos,
                    "three parts with a backslash between them");
    const std::string_view whole(id);
    const std::string_view prefix = whole.substr(0, first);
    const std::string_view device = whole.substr(first + 1, second - first - 1);
    const std::string_view instance = whole.substr(second + 1);

    RequireProperty(prefix == Prefix(facts.bus), "the prefix of the disk's bus");
    RequireProperty(IsDevicePart(facts.bus, device), "the device part in its bus's form, each field within its length");
    RequireProperty(AllOf(device, [](char c) { return !IsLower(c); }), "no lower-case letter in the fields");
    RequireProperty(!instance.empty(), "an instance");
    RequireProperty(AllOf(instance, [](char c) { return !IsLower(c); }), "no lower-case letter in the instance");

    const bool bUsb = facts.bus == DiskBus::Usb;
    if (bUsb) {
        const unsigned long long lun = facts.scsiAddress ? facts.scsiAddress->lun : 0;
        RequireProperty(EndsWith(instance, "&" + std::to_string(lun)), "a USB disk's instance ends in its LUN");
    }
    if (!facts.serial && !facts.wwid) {
        RequireProperty(IsHashInstance(instance, bUsb), "without serial or name, the hash and the address");
    }
    return 0;
}
