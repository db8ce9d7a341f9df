// The ASCII rules by which the library takes text apart and compares it:
// blanks, letter case, prefixes, hexadecimal digits and numbers. WMI's names
// and keywords, the registry's paths and the machine's own files use ASCII
// for all of these, so a byte or a UTF-16 unit past ASCII is never folded to
// another case, taken for a blank or read as a digit. Both builds, every
// layer (the stand-in's provider included).
#pragma once

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// Space, tab, line feed, carriage return, vertical tab or form feed.
template <typename Char>
constexpr bool IsAsciiBlank(Char c) {
    return c == Char(' ') || c == Char('\t') || c == Char('\n') || c == Char('\r') || c == Char('\v') ||
           c == Char('\f');
}

// A to Z in lower case; everything else unchanged.
template <typename Char>
constexpr Char AsciiLower(Char c) {
    return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

// a to z in upper case; everything else unchanged.
template <typename Char>
constexpr Char AsciiUpper(Char c) {
    return (c >= Char('a') && c <= Char('z')) ? static_cast<Char>(c - Char('a') + Char('A')) : c;
}

// 0 to 9, a to f and A to F.
constexpr bool IsAsciiHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Without blanks at either end, as a view into text.
inline std::string_view TrimBlanksView(std::string_view text) {
    while (!text.empty() && IsAsciiBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsAsciiBlank(text.back())) text.remove_suffix(1);
    return text;
}
inline std::string TrimBlanks(std::string_view text) { return std::string(TrimBlanksView(text)); }

// Without blanks at its start.
inline std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsAsciiBlank(text.front())) text.remove_prefix(1);
    return text;
}

// ASCII letters in upper case; other bytes unchanged.
inline std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

namespace ascii_text_detail {

// A code unit as a number, bytes taken as unsigned.
constexpr char32_t Unit(char c) { return static_cast<unsigned char>(c); }
constexpr char32_t Unit(char16_t c) { return c; }

template <typename CharA, typename CharB>
bool EqualsIgnoringAsciiCase(std::basic_string_view<CharA> a, std::basic_string_view<CharB> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(Unit(a[i])) != AsciiLower(Unit(b[i]))) return false;
    }
    return true;
}

}  // namespace ascii_text_detail

// The same text unit for unit, A to Z and a to z taken as one letter each.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return ascii_text_detail::EqualsIgnoringAsciiCase(a, b);
}
inline bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    return ascii_text_detail::EqualsIgnoringAsciiCase(a, b);
}
// An ASCII name against UTF-16 text, without converting either: a byte past
// ASCII in ascii (which would be part of a UTF-8 sequence) equals nothing.
inline bool EqualsIgnoringAsciiCase(std::string_view ascii, std::u16string_view text) {
    for (char c : ascii) {
        if (ascii_text_detail::Unit(c) >= 0x80) return false;
    }
    return ascii_text_detail::EqualsIgnoringAsciiCase(ascii, text);
}

// ---- Numbers, as the kernel and the firmware write them ----
// Each takes the whole text or nothing: no '+', nothing after the digits but
// blanks where blanks are taken, nothing past the type's range.

namespace ascii_text_detail {

// The whole of text as a number of its type in base: digits alone, after a
// '-' only where the type is signed.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text, int base) {
    Number value = 0;
    const char* const end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value, base);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

inline std::string_view WithoutHexPrefix(std::string_view digits) {
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
    return digits;
}

}  // namespace ascii_text_detail

// Decimal digits alone ("4"), nothing else: no blank, no sign.
inline std::optional<unsigned long long> DecimalDigits(std::string_view text) {
    return ascii_text_detail::WholeNumber<unsigned long long>(text, 10);
}

// An unsigned decimal number between blanks (" 4\n").
inline std::optional<long long> ParseDecimal(std::string_view text) {
    const std::string_view number = TrimBlanksView(text);
    if (!number.empty() && number[0] == '-') return std::nullopt;
    return ascii_text_detail::WholeNumber<long long>(number, 10);
}

// A decimal number with an optional '-' ("-1"), between blanks.
inline std::optional<long long> ParseSignedDecimal(std::string_view text) {
    return ascii_text_detail::WholeNumber<long long>(TrimBlanksView(text), 10);
}

// A hexadecimal number with or without "0x" ("0x1003"), between blanks.
inline std::optional<unsigned long long> ParseHex(std::string_view text) {
    return ascii_text_detail::WholeNumber<unsigned long long>(
        ascii_text_detail::WithoutHexPrefix(TrimBlanksView(text)), 16);
}

// The hexadecimal number at the start of text, after blanks and an optional
// "0x", up to the first byte that is no digit ("00000705 ..."); nothing
// without a digit or past 64 bits.
inline std::optional<unsigned long long> LeadingHex(std::string_view text) {
    std::string_view digits = SkipBlanks(text);
    if (StartsWith(digits, "0x") || StartsWith(digits, "0X")) digits.remove_prefix(2);
    std::size_t count = 0;
    while (count < digits.size() && IsAsciiHexDigit(digits[count])) ++count;
    return ascii_text_detail::WholeNumber<unsigned long long>(digits.substr(0, count), 16);
}
