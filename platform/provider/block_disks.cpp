#include "platform/provider/block_disks.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "platform/ascii_text.h"
#include "platform/provider/machine_text.h"

namespace kelvo_com {

namespace {

const char kBlockFolder[] = "sys/block";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

bool IsNotADiskByName(const std::string& name) {
    static const char* const prefixes[] = {"loop", "ram", "zram", "dm-", "md", "nbd", "sr", "fd"};
    for (const char* prefix : prefixes) {
        if (StartsWith(name, prefix)) return true;
    }
    // mmcblk0boot0, mmcblk0boot1, mmcblk0rpmb: areas of an eMMC, not disks.
    if (StartsWith(name, "mmcblk") &&
        (name.find("boot") != std::string::npos || name.find("rpmb") != std::string::npos)) {
        return true;
    }
    return false;
}

// SCSI peripheral types that are no disks: WORM (4), CD/DVD (5), optical
// memory (7).
bool IsOpticalType(const std::optional<std::string>& type) {
    if (!type) return false;
    const std::optional<long long> value = ParseDecimal(*type);
    return value && (*value == 4 || *value == 5 || *value == 7);
}

// One part of a disk name: a run of text or a number.
struct NamePart {
    bool isNumber;
    std::string text;
    unsigned long long number;
};

// The drive letters of sd, vd, hd and xvd names count a, b, ..., z, aa, ab:
// a number in base 26 without a zero digit.
unsigned long long DriveLetterCount(const std::string& letters) {
    unsigned long long count = 0;
    for (char c : letters) count = count * 26 + static_cast<unsigned long long>(c - 'a' + 1);
    return count;
}

std::vector<NamePart> SplitName(const std::string& name) {
    static const char* const letterFamilies[] = {"xvd", "sd", "vd", "hd"};
    for (const char* family : letterFamilies) {
        const std::size_t length = std::char_traits<char>::length(family);
        if (!StartsWith(name, family) || name.size() == length || name.size() > length + 6) continue;
        const std::string letters = name.substr(length);
        if (std::all_of(letters.begin(), letters.end(), IsLower)) {
            return {{false, family, 0}, {true, "", DriveLetterCount(letters)}};
        }
    }
    std::vector<NamePart> parts;
    std::size_t i = 0;
    while (i < name.size()) {
        std::size_t j = i;
        const bool digits = IsDigit(name[i]);
        while (j < name.size() && IsDigit(name[j]) == digits) ++j;
        NamePart part{digits, name.substr(i, j - i), 0};
        if (digits) {
            // Too large to be a count: compare it as text, after the numbers.
            if (const std::optional<unsigned long long> number = DecimalDigits(part.text)) {
                part.number = *number;
            } else {
                part.isNumber = false;
            }
        }
        parts.push_back(part);
        i = j;
    }
    return parts;
}

}  // namespace

bool DiskOrderLess(const std::string& a, const std::string& b) {
    const std::vector<NamePart> left = SplitName(a);
    const std::vector<NamePart> right = SplitName(b);
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const NamePart& x = left[i];
        const NamePart& y = right[i];
        if (x.isNumber != y.isNumber) return x.isNumber;
        if (x.isNumber) {
            if (x.number != y.number) return x.number < y.number;
        } else if (x.text != y.text) {
            return x.text < y.text;
        }
    }
    if (left.size() != right.size()) return left.size() < right.size();
    return a < b;
}

std::vector<std::string> ReadWholeDisks(const MachineRoot& root) {
    std::vector<std::string> disks;
    const MachineFolder block = root.Folder(kBlockFolder);
    for (const std::string& name : block.List()) {
        // The name rules first: they read nothing.
        if (IsNotADiskByName(name)) continue;
        const MachineFolder disk = block.Folder(name);
        if (!disk.IsOpen()) continue;
        if (disk.Exists("partition")) continue;
        if (disk.ReadText("hidden").value_or("0") == "1") continue;
        if (IsOpticalType(disk.ReadText("device/type"))) continue;
        disks.push_back(name);
    }
    std::sort(disks.begin(), disks.end(), DiskOrderLess);
    return disks;
}

}  // namespace kelvo_com
