// The conversions between UTF-8 and UTF-16, and the code-page functions on
// top of them, on any bytes: read once as UTF-8 text, once as UTF-16 units
// (two bytes each, low byte first). Properties:
// - valid UTF-8 comes back byte for byte through UTF-16, and UTF-16 without
//   a lone surrogate unit for unit through UTF-8; whatever goes in, what
//   comes out is valid;
// - the code-page functions give the length they count, write it into a
//   buffer of exactly that size (the sanitizer sees any byte past it),
//   refuse a buffer one smaller, and give what the conversions give; CP_ACP
//   reports the lone surrogates it replaced;
// - the zero-terminated forms count the terminator and end with it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/code_pages.h"
#include "platform/com/utf_text.h"
#include "tests/fuzz/fuzz_property.h"

namespace {

using kelvo_fuzz::RequireProperty;

// Well-formed UTF-8, by the table of the Unicode standard (3.9, table 3-7).
bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    auto in = [&](size_t k, unsigned lo, unsigned hi) {
        if (k >= text.size()) return false;
        const unsigned byte = static_cast<unsigned char>(text[k]);
        return byte >= lo && byte <= hi;
    };
    while (i < text.size()) {
        const unsigned lead = static_cast<unsigned char>(text[i]);
        size_t n = 0;
        if (lead <= 0x7F) n = 1;
        else if (lead >= 0xC2 && lead <= 0xDF) n = in(i + 1, 0x80, 0xBF) ? 2 : 0;
        else if (lead == 0xE0) n = in(i + 1, 0xA0, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
            n = in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        else if (lead == 0xED) n = in(i + 1, 0x80, 0x9F) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
        else if (lead == 0xF0) n = in(i + 1, 0x90, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        else if (lead >= 0xF1 && lead <= 0xF3)
            n = in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        else if (lead == 0xF4) n = in(i + 1, 0x80, 0x8F) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
        if (n == 0) return false;
        i += n;
    }
    return true;
}

bool HasLoneSurrogate(const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

// nUnits -1: the zero-terminated form, up to the first zero unit.
void CheckWideToMultiByte(UINT nCodePage, const std::u16string& units, int nUnits) {
    if (nUnits == 0) return;
    const size_t nTaken = nUnits == -1 ? std::char_traits<char16_t>::length(units.c_str()) + 1 : units.size();
    const std::u16string taken(units.c_str(), nTaken);
    BOOL bUsedDefault = -1;
    BOOL* pUsedDefault = nCodePage == CP_ACP ? &bUsedDefault : nullptr;
    const int nNeeded = WideCharToMultiByte(nCodePage, 0, units.c_str(), nUnits, nullptr, 0, nullptr, pUsedDefault);
    const std::string expected = kelvo_com::Utf16ToUtf8(taken, nCodePage == CP_ACP ? U'?' : 0xFFFD);
    RequireProperty(nNeeded == static_cast<int>(expected.size()), "the counted length is the text's");
    if (pUsedDefault != nullptr) {
        RequireProperty(bUsedDefault == (HasLoneSurrogate(taken) ? TRUE : FALSE), "replacements are reported");
    }

    std::vector<char> exact(static_cast<size_t>(nNeeded));
    RequireProperty(WideCharToMultiByte(nCodePage, 0, units.c_str(), nUnits, exact.data(), nNeeded, nullptr,
                                        nullptr) == nNeeded,
                    "the counted length fits");
    RequireProperty(std::string(exact.begin(), exact.end()) == expected, "the code page gives the conversion");
    if (nUnits == -1) RequireProperty(exact.back() == 0, "the terminator is counted and written");
    if (nNeeded > 1) {
        std::vector<char> short_(static_cast<size_t>(nNeeded - 1));
        RequireProperty(WideCharToMultiByte(nCodePage, 0, units.c_str(), nUnits, short_.data(), nNeeded - 1,
                                            nullptr, nullptr) == 0,
                        "a buffer one byte short is refused");
    }
}

// nBytes -1: the zero-terminated form, up to the first zero byte.
void CheckMultiByteToWide(UINT nCodePage, const std::string& bytes, int nBytes) {
    if (nBytes == 0) return;
    const int nNeeded = MultiByteToWideChar(nCodePage, 0, bytes.c_str(), nBytes, nullptr, 0);
    const size_t nTaken = nBytes == -1 ? std::char_traits<char>::length(bytes.c_str()) + 1 : bytes.size();
    const std::u16string expected = kelvo_com::Utf8ToUtf16(std::string_view(bytes.data(), nTaken));
    RequireProperty(nNeeded == static_cast<int>(expected.size()), "the counted length is the text's");

    std::vector<WCHAR> exact(static_cast<size_t>(nNeeded));
    RequireProperty(MultiByteToWideChar(nCodePage, 0, bytes.c_str(), nBytes, exact.data(), nNeeded) == nNeeded,
                    "the counted length fits");
    RequireProperty(std::u16string(exact.begin(), exact.end()) == expected, "the code page gives the conversion");
    if (nBytes == -1) RequireProperty(exact.back() == 0, "the terminator is counted and written");
    if (nNeeded > 1) {
        std::vector<WCHAR> short_(static_cast<size_t>(nNeeded - 1));
        RequireProperty(MultiByteToWideChar(nCodePage, 0, bytes.c_str(), nBytes, short_.data(), nNeeded - 1) == 0,
                        "a buffer one unit short is refused");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string bytes(reinterpret_cast<const char*>(pData), nSize);
    std::u16string units;
    for (size_t i = 0; i + 1 < nSize; i += 2) units.push_back(static_cast<char16_t>(pData[i] | (pData[i + 1] << 8)));

    const std::u16string fromBytes = kelvo_com::Utf8ToUtf16(bytes);
    const std::string backToBytes = kelvo_com::Utf16ToUtf8(fromBytes);
    RequireProperty(IsValidUtf8(backToBytes), "UTF-8 made from any UTF-16 is valid");
    if (IsValidUtf8(bytes)) RequireProperty(backToBytes == bytes, "valid UTF-8 round-trips");
    RequireProperty(!HasLoneSurrogate(fromBytes), "UTF-16 made from any bytes is valid");

    const std::string fromUnits = kelvo_com::Utf16ToUtf8(units);
    const std::u16string backToUnits = kelvo_com::Utf8ToUtf16(fromUnits);
    RequireProperty(IsValidUtf8(fromUnits), "UTF-8 made from any units is valid");
    if (!HasLoneSurrogate(units)) RequireProperty(backToUnits == units, "valid UTF-16 round-trips");

    for (const UINT nCodePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        CheckWideToMultiByte(nCodePage, units, static_cast<int>(units.size()));
        CheckWideToMultiByte(nCodePage, units, -1);
        CheckMultiByteToWide(nCodePage, bytes, static_cast<int>(bytes.size()));
        CheckMultiByteToWide(nCodePage, bytes, -1);
    }
    return 0;
}
