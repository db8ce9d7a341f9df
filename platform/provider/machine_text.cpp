#include "platform/provider/machine_text.h"

#include <cstdint>

namespace kelvo_com {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string_view TrimBlanksView(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string TrimBlanks(std::string_view text) { return std::string(TrimBlanksView(text)); }

std::string WithoutControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!IsControl(static_cast<unsigned char>(c))) out.push_back(c);
    }
    return out;
}

std::string UpperAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

WmiValue TextValue(const std::string& text) {
    // Most of what the machine tells is ASCII, which is its own UTF-16.
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return WmiValue::Utf8(text);
    }
    return WmiValue::String(std::u16string(text.begin(), text.end()));
}

WmiValue TextOrNull(const std::optional<std::string>& text) { return text ? TextValue(*text) : WmiValue::Null(); }

WmiValue Int32OrNull(const std::optional<long long>& number) {
    if (!number || *number < INT32_MIN || *number > INT32_MAX) return WmiValue::Null();
    return WmiValue::Int32(static_cast<int32_t>(*number));
}

std::optional<long long> ParseDecimal(std::string_view text) {
    const std::string_view digits = TrimBlanksView(text);
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<long long> ParseSignedDecimal(std::string_view text) {
    const std::string_view trimmed = TrimBlanksView(text);
    if (!trimmed.empty() && trimmed[0] == '-') {
        const std::optional<long long> magnitude = ParseDecimal(trimmed.substr(1));
        if (!magnitude) return std::nullopt;
        return -*magnitude;
    }
    return ParseDecimal(trimmed);
}

std::optional<unsigned long long> ParseHex(std::string_view text) {
    std::string_view digits = TrimBlanksView(text);
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
    if (digits.empty() || digits.size() > 16) return std::nullopt;
    unsigned long long value = 0;
    for (char c : digits) {
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = (value << 4) | digit;
    }
    return value;
}

}  // namespace kelvo_com
