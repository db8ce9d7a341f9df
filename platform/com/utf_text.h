// Conversions between the stand-in's UTF-16 text and the UTF-8 of provider
// data and call records. Internal to the stand-in.
#pragma once

#include <string>
#include <string_view>

namespace kelvo_com {

// A lone surrogate becomes the replacement, U+FFFD unless told otherwise.
std::string Utf16ToUtf8(std::u16string_view text, char32_t replacement = 0xFFFD);
// A byte that does not belong to a valid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace kelvo_com
