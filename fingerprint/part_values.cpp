#include "fingerprint/part_values.h"

#include "platform/ascii_text.h"

namespace {

// 8-4-4-4-12 hexadecimal digits joined by '-'.
bool IsGuidForm(std::string_view text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != '-' : !IsAsciiHexDigit(text[i])) return false;
    }
    return true;
}

bool IsHexDigits(std::string_view text, size_t nDigits) {
    if (text.size() != nDigits) return false;
    for (char c : text) {
        if (!IsAsciiHexDigit(c)) return false;
    }
    return true;
}

std::string Cased(std::string_view text, bool upper) {
    std::string result(text);
    for (char& c : result) c = upper ? AsciiUpper(c) : AsciiLower(c);
    return result;
}

// Whether the text is its first `period` characters over and over.
bool RepeatsEvery(std::string_view text, size_t period) {
    for (size_t i = period; i < text.size(); ++i) {
        if (text[i] != text[i - period]) return false;
    }
    return true;
}

// The UUIDs firmware writes where it was given none, the same on every
// machine of its kind.
constexpr std::string_view kPlaceholderUuids[] = {
    "03000200-0400-0500-0006-000700080009",
    "03020100-0504-0706-0809-0A0B0C0D0E0F",
    "10000000-0000-8000-0040-000000000000",
};

}  // namespace

std::vector<std::string> MacListValues(std::string_view macList) {
    static constexpr std::string_view kSeparator = ";;;";
    std::vector<std::string> macs;
    while (!macList.empty()) {
        const size_t nEnd = macList.find(kSeparator);
        // Without a further separator nEnd is npos and substr takes the whole rest. "A;;;B;;;"
        // gives A and B: the rest after the last separator is empty and ends the loop.
        const std::string_view mac = macList.substr(0, nEnd);
        if (!mac.empty()) macs.emplace_back(mac);
        if (nEnd == std::string_view::npos) break;
        macList.remove_prefix(nEnd + kSeparator.size());
    }
    return macs;
}

bool IsLocalMac(std::string_view mac) {
    const std::optional<unsigned long long> firstOctet = ParseHex(mac.substr(0, 2));
    return firstOctet && (*firstOctet & 0x02u) != 0;
}

std::string DiskSerialValue(std::string_view serial) {
    const std::string value = UpperAscii(TrimBlanksView(serial));
    if (value.empty() || RepeatsEvery(value, 1)) return std::string();
    // QEMU gives a disk without a serial of its own "QM" and its number.
    if (value.size() == 7 && StartsWith(value, "QM") && DecimalDigits(std::string_view(value).substr(2))) {
        return std::string();
    }
    return value;
}

std::string SystemUuidValue(std::string_view uuid) {
    uuid = TrimBlanksView(uuid);
    if (!IsGuidForm(uuid)) return std::string();
    std::string value = Cased(uuid, true);
    std::string digits;
    for (char c : value) {
        if (c != '-') digits += c;
    }
    if (RepeatsEvery(digits, 1) || RepeatsEvery(digits, 2)) return std::string();
    for (std::string_view placeholder : kPlaceholderUuids) {
        if (value == placeholder) return std::string();
    }
    return value;
}

std::string OsMachineIdValue(std::string_view machineId) {
    machineId = TrimBlanksView(machineId);
    if (!IsHexDigits(machineId, 32) && !IsGuidForm(machineId)) return std::string();
    return Cased(machineId, false);
}

FingerprintValues PartValues(const MachineFacts& facts) {
    FingerprintValues parts;
    // The key check hashes nothing but its tag: it tells keys apart.
    parts.values[kPartKeyCheck] = {std::string()};
    for (std::string& mac : MacListValues(facts.macList)) {
        parts.values[IsLocalMac(mac) ? kPartLocalMac : kPartUniversalMac].push_back(std::move(mac));
    }
    const auto single = [](std::string value) {
        return value.empty() ? std::vector<std::string>() : std::vector<std::string>{std::move(value)};
    };
    parts.values[kPartProcessor] = single(facts.processorId);
    parts.values[kPartDisk] = single(DiskSerialValue(facts.diskSerial));
    parts.values[kPartSystem] = single(SystemUuidValue(facts.systemUuid));
    parts.values[kPartOs] = single(OsMachineIdValue(facts.machineId));
    if (facts.inContainer) parts.flags += kFlagContainer;
    if (facts.inUserNamespace) parts.flags += kFlagUserNamespace;
    return parts;
}
