// The ASCII rules by which the library takes text apart and compares it:
// blanks, letter case and prefixes. WMI's names and keywords, the registry's
// paths and the machine's own files use ASCII for all of these, so a byte or
// a UTF-16 unit past ASCII is never folded to another case nor taken for a
// blank. Both builds, every layer above the platform face.
#pragma once

#include <cstddef>
#include <string_view>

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

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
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
