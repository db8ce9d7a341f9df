#include "encoding/base64_values.h"

#include <array>

namespace {

// The value of every byte in Base64's alphabet, -1 where it has none; the
// two characters Base64url puts in place of "+" and "/" have none here.
constexpr std::array<signed char, 256> StandardValues() {
    std::array<signed char, 256> values{};
    for (signed char& value : values) value = -1;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return values;
}

constexpr std::array<signed char, 256> kStandardValues = StandardValues();

}  // namespace

int Base64Value(char c, Base64Form form) {
    if (form == Base64Form::Url) {
        if (c == '-') return 62;
        if (c == '_') return 63;
        if (c == '+' || c == '/') return -1;
    }
    return kStandardValues[static_cast<unsigned char>(c)];
}
