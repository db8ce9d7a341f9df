#include "platform/provider/machine_text.h"

#include <cstdint>

#include "platform/ascii_text.h"

namespace kelvo_com {

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string WithoutControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (!IsControl(static_cast<unsigned char>(c))) out.push_back(c);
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

}  // namespace kelvo_com
