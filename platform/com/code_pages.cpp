/*
 * Converts text between UTF-16 and UTF-8 behind two calls with Windows' signatures. Each call
 * checks its arguments and settles the source length, then takes one of two paths: ASCII text is
 * copied straight across by DeliverAscii, while other text is converted into a temporary string
 * that Deliver copies out. Both paths treat the output capacity alike, so a caller cannot tell
 * which one ran. No state is kept between calls.
 */
#include "platform/com/code_pages.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "platform/com/utf_text.h"

namespace {

// The terminator is counted as a unit of the text, so it is converted and written like the rest:
// "ab" gives 3.
size_t LengthWithTerminator(const WCHAR* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n + 1;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether some unit has no partner and so no character in any code page.
bool HasLoneSurrogate(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Steps over the low half of a pair. Without this the next round would meet it apart
            // from its high half and report D83D DE00 as lone.
            ++i;
        } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
            return true;
        }
    }
    return false;
}

// Copies the converted text out, or counts it when nCapacity is 0.
template <typename TChar, typename TText>
int Deliver(const TText& text, TChar* pOut, int nCapacity) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return 0;
    const int nLength = static_cast<int>(text.size());
    if (nCapacity == 0) return nLength;
    // Checked before the copy, so a buffer that is too small is left untouched instead of being
    // filled in part.
    if (nLength > nCapacity) return 0;
    std::memcpy(pOut, text.data(), text.size() * sizeof(TChar));
    return nLength;
}

// Text of ASCII characters only is the same in both forms, unit for unit,
// and is most of what passes here (property names, identifiers): it is
// copied across without building the converted string first.
template <typename TFrom>
bool IsAscii(const TFrom* text, size_t nUnits) {
    for (size_t i = 0; i < nUnits; ++i) {
        // Holds whether char is signed or not: byte 0xC3 widens to 0xC3 or to 0xFFFFFFC3, and both
        // are at least 0x80.
        if (static_cast<uint32_t>(text[i]) >= 0x80) return false;
    }
    return true;
}

// Gives the same results as Deliver but reads from the source itself, so this path allocates
// nothing and cannot fail for want of memory.
template <typename TTo, typename TFrom>
int DeliverAscii(const TFrom* text, size_t nUnits, TTo* pOut, int nCapacity) {
    if (nUnits > static_cast<size_t>(INT_MAX)) return 0;
    const int nLength = static_cast<int>(nUnits);
    if (nCapacity == 0) return nLength;
    if (nLength > nCapacity) return 0;
    for (size_t i = 0; i < nUnits; ++i) pOut[i] = static_cast<TTo>(text[i]);
    return nLength;
}

}  // namespace

extern "C" int WideCharToMultiByte(UINT CodePage, DWORD, const WCHAR* lpWideCharStr, int cchWideChar,
                                   LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                   BOOL* lpUsedDefaultChar) {
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0) return 0;
    if (cbMultiByte > 0 && lpMultiByteStr == nullptr) return 0;
    if (CodePage != CP_ACP && CodePage != CP_UTF8) return 0;
    // UTF-8 takes no default character, as on Windows.
    if (CodePage == CP_UTF8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr)) return 0;
    const size_t nUnits = cchWideChar == -1 ? LengthWithTerminator(lpWideCharStr) : static_cast<size_t>(cchWideChar);
    if (IsAscii(lpWideCharStr, nUnits)) {
        // ASCII holds no surrogates, so the answer is known without a scan. It is set even if the
        // buffer then proves too small.
        if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = FALSE;
        return DeliverAscii(lpWideCharStr, nUnits, lpMultiByteStr, cbMultiByte);
    }
    const std::u16string_view text(lpWideCharStr, nUnits);
    try {
        // The cast to unsigned char keeps a default character past 0x7F from being sign-extended:
        // 0xE9 stays 0xE9 and does not become 0xFFFFFFE9.
        const char32_t replacement =
            CodePage == CP_UTF8 ? 0xFFFD : static_cast<unsigned char>(lpDefaultChar ? *lpDefaultChar : '?');
        const std::string converted = kelvo_com::Utf16ToUtf8(text, replacement);
        if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = HasLoneSurrogate(text) ? TRUE : FALSE;
        return Deliver(converted, lpMultiByteStr, cbMultiByte);
    } catch (const std::bad_alloc&) {
        // An exception must not reach a C caller, so exhausted memory gives the same 0 as the
        // other failures.
        return 0;
    }
}

extern "C" int MultiByteToWideChar(UINT CodePage, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte,
                                   LPWSTR lpWideCharStr, int cchWideChar) {
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0) return 0;
    if (cchWideChar > 0 && lpWideCharStr == nullptr) return 0;
    if (CodePage != CP_ACP && CodePage != CP_UTF8) return 0;
    // With -1 the terminating zero is included, so the output ends in one too; an explicit count
    // converts just those bytes and adds no terminator.
    const size_t nBytes =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    if (IsAscii(lpMultiByteStr, nBytes)) return DeliverAscii(lpMultiByteStr, nBytes, lpWideCharStr, cchWideChar);
    try {
        return Deliver(kelvo_com::Utf8ToUtf16(std::string_view(lpMultiByteStr, nBytes)), lpWideCharStr, cchWideChar);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
