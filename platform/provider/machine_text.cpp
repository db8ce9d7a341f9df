#include "platform/provider/machine_text.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "platform/ascii_text.h"

namespace kelvo_com {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The whole of text as a number of its type in base, or nothing: digits
// alone, after a '-' only where the type is signed, with no blank, no '+'
// and no "0x" before them, nothing after them, and nothing past the type's
// range.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text, int base) {
    Number value = 0;
    const char* const end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value, base);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::string_view TrimBlanksView(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsAsciiBlank(text[begin])) ++begin;
    while (end > begin && IsAsciiBlank(text[end - 1])) --end;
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
    for (char& c : out) c = AsciiUpper(c);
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

std::optional<unsigned long long> DecimalDigits(std::string_view text) {
    return WholeNumber<unsigned long long>(text, 10);
}

std::optional<long long> ParseDecimal(std::string_view text) {
    const std::string_view number = TrimBlanksView(text);
    if (!number.empty() && number[0] == '-') return std::nullopt;
    return WholeNumber<long long>(number, 10);
}

std::optional<long long> ParseSignedDecimal(std::string_view text) {
    return WholeNumber<long long>(TrimBlanksView(text), 10);
}

std::optional<unsigned long long> ParseHex(std::string_view text) {
    std::string_view digits = TrimBlanksView(text);
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
    return WholeNumber<unsigned long long>(digits, 16);
}

}  // namespace kelvo_com
