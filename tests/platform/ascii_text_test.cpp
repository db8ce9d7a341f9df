// The ASCII rules the library compares names by: only A-Z and a-z fold,
// and nothing past ASCII is folded, taken for a blank or, between UTF-8 and
// UTF-16, matched unit for unit.
#include <gtest/gtest.h>

#include <string>

#include "platform/ascii_text.h"

namespace {

TEST(AsciiTextTest, LetterCaseFoldsForAsciiLettersAlone) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    const Case cases[] = {
        {"Win32_DiskDrive", "WIN32_DISKDRIVE", true},
        {"", "", true},
        {"AZ", "az", true},
        {"a", "", false},
        {"Win32_Disk", "Win32_DiskDrive", false},
        // Characters one case bit away from each other that are no letters.
        {"@", "`", false},
        {"[", "{", false},
        {"^", "~", false},
        // Latin-1 and UTF-8 letters keep their case.
        {"\xC4", "\xE4", false},
        {"\xC3\x84", "\xC3\xA4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " and " + testing::PrintToString(c.b));
        EXPECT_EQ(c.equal, EqualsIgnoringAsciiCase(c.a, c.b));
        EXPECT_EQ(c.equal, EqualsIgnoringAsciiCase(c.b, c.a));
    }

    EXPECT_TRUE(EqualsIgnoringAsciiCase(std::u16string(u"SELECT"), u"select"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase(std::u16string(u"\u00C4"), u"\u00E4"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase(std::u16string(u"\u0130"), u"i"));  // the dotted capital I
    EXPECT_FALSE(EqualsIgnoringAsciiCase(std::u16string(u"@"), u"`"));
}

TEST(AsciiTextTest, AnAsciiNameMeetsUtf16TextWithoutConversion) {
    EXPECT_TRUE(EqualsIgnoringAsciiCase(std::string("MACAddress"), std::u16string_view(u"macaddress")));
    EXPECT_FALSE(EqualsIgnoringAsciiCase(std::string("MAC"), std::u16string_view(u"MACAddress")));
    // The UTF-8 bytes of "é" are, taken one by one as numbers, the UTF-16
    // text "Ã©": past ASCII a byte meets no unit.
    EXPECT_FALSE(EqualsIgnoringAsciiCase(std::string("\xC3\xA9"), std::u16string_view(u"\u00C3\u00A9")));
}

TEST(AsciiTextTest, BlanksAreTheSixAsciiOnes) {
    for (char c : {' ', '\t', '\n', '\r', '\v', '\f'}) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_TRUE(IsAsciiBlank(c));
        EXPECT_TRUE(IsAsciiBlank(static_cast<char16_t>(c)));
    }
    for (char c : {'\0', 'a', '\x1C', '\x85', '\xA0'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
        EXPECT_FALSE(IsAsciiBlank(c));
    }
    for (char16_t c : {u'\u0085', u'\u00A0', u'\u2028', u'\u3000', u'\uFEFF'}) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_FALSE(IsAsciiBlank(c));
    }
}

TEST(AsciiTextTest, StartsWithComparesThePrefixExactly) {
    EXPECT_TRUE(StartsWith("nvme0n1", "nvme"));
    EXPECT_TRUE(StartsWith("nvme", "nvme"));
    EXPECT_TRUE(StartsWith("sda", ""));
    EXPECT_TRUE(StartsWith("", ""));
    EXPECT_FALSE(StartsWith("nv", "nvme"));
    EXPECT_FALSE(StartsWith("", "a"));
    EXPECT_FALSE(StartsWith("sda", "SD"));
    EXPECT_FALSE(StartsWith(std::string("sd\0a", 4), std::string("sd\0b", 4)));
}

}  // namespace
