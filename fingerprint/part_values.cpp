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

// Whether every digit of a GUID-form text is `digit`.
bool AllDigitsAre(std::string_view guid, char digit) {
    for (char c : guid) {
        if (c != '-' && c != digit) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> MacListValues(std::string_view macList) {
    static constexpr std::string_view kSeparator = ";;;";
    std::vector<std::string> macs;
    while (!macList.empty()) {
        const size_t nEnd = macList.find(kSeparator);
        const std::string_view mac = macList.substr(0, nEnd);
        if (!mac.empty()) macs.emplace_back(mac);
        if (nEnd == std::string_view::npos) break;
        macList.remove_prefix(nEnd + kSeparator.size());
    }
    return macs;
}

std::string SystemUuidValue(std::string_view uuid) {
    uuid = TrimBlanksView(uuid);
    if (!IsGuidForm(uuid)) return std::string();
    std::string value = Cased(uuid, true);
    // Firmware that was never given a UUID reports one of these, the same on
    // every machine of its kind.
    if (AllDigitsAre(value, '0') || AllDigitsAre(value, 'F') || value == "03000200-0400-0500-0006-000700080009") {
        return std::string();
    }
    return value;
}

std::string OsMachineIdValue(std::string_view machineId) {
    machineId = TrimBlanksView(machineId);
    if (!IsHexDigits(machineId, 32) && !IsGuidForm(machineId)) return std::string();
    return Cased(machineId, false);
}

FingerprintValues PartValues(const MachineFacts& facts) {
    FingerprintValues values;
    values.macs = MacListValues(facts.macList);
    values.processor = facts.processorId;
    values.disk = facts.pnpDeviceId;
    values.system = SystemUuidValue(facts.systemUuid);
    values.os = OsMachineIdValue(facts.machineId);
    return values;
}
