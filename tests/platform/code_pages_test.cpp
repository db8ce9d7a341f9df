/*
 * Checks conversion between UTF-16 and bytes in both directions, with CP_ACP and CP_UTF8 both
 * encoding as UTF-8 but replacing a lone surrogate differently. Most conversions take two calls,
 * one without a buffer for the length and one that fills it, and the two must agree. The last test
 * covers refusals, where the result is 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/wmi_platform.h"

namespace {

// "a", U+00E9, a surrogate pair for U+1F600, a lone high surrogate, "z".
const WCHAR kMixed[] = {'a', 0x00E9, 0xD83D, 0xDE00, 0xD800, 'z'};
// Counts UTF-16 units, not characters: the pair takes two.
constexpr int kMixedUnits = 6;

std::string ToMultiByte(UINT codePage, const WCHAR* text, int units, BOOL* usedDefault = nullptr) {
    const int n = WideCharToMultiByte(codePage, 0, text, units, nullptr, 0, nullptr, usedDefault);
    std::string out(static_cast<size_t>(n), '\0');
    EXPECT_EQ(n, WideCharToMultiByte(codePage, 0, text, units, out.data(), n, nullptr, usedDefault));
    return out;
}

TEST(CodePagesTest, TheAnsiCodePageIsUtf8WithQuestionMarksForLoneSurrogates) {
    BOOL usedDefault = FALSE;
    // The lengths are 1, 2, 4, 1 and 1, so 9 bytes; CP_UTF8 writes U+FFFD in three bytes, giving
    // 11.
    EXPECT_EQ("a\xC3\xA9\xF0\x9F\x98\x80?z", ToMultiByte(CP_ACP, kMixed, kMixedUnits, &usedDefault));
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ("a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBDz", ToMultiByte(CP_UTF8, kMixed, kMixedUnits));

    // Starts TRUE to show that a clean conversion clears it.
    usedDefault = TRUE;
    const WCHAR plain[] = {'o', 'k'};
    EXPECT_EQ("ok", ToMultiByte(CP_ACP, plain, 2, &usedDefault));
    EXPECT_FALSE(usedDefault);
}

TEST(CodePagesTest, MultiByteToWideCharDecodesAndReplacesInvalidBytes) {
    const char text[] = "a\xC3\xA9\xFF";
    // Four bytes give three units: C3 A9 joins into one, and FF becomes U+FFFD.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, 4, nullptr, 0);
    ASSERT_EQ(3, n);
    WCHAR out[3] = {};
    ASSERT_EQ(3, MultiByteToWideChar(CP_ACP, 0, text, 4, out, 3));
    EXPECT_EQ(u'a', out[0]);
    EXPECT_EQ(0x00E9, out[1]);
    EXPECT_EQ(0xFFFD, out[2]);
}

TEST(CodePagesTest, MinusOneTakesTheTerminatorAlong) {
    const WCHAR wide[] = {'h', 'i', 0};
    char narrow[3] = {'x', 'x', 'x'};
    EXPECT_EQ(3, WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, 3, nullptr, nullptr));
    EXPECT_STREQ("hi", narrow);
    EXPECT_EQ(3, MultiByteToWideChar(CP_UTF8, 0, "hi", -1, nullptr, 0));
}

TEST(CodePagesTest, BadArgumentsAndShortBuffersGiveZero) {
    char small[2];
    WCHAR wsmall[1];
    const char dflt = '#';
    // Nine bytes are needed and two offered.
    EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, kMixed, kMixedUnits, small, 2, nullptr, nullptr));
    EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, nullptr, 3, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(0, WideCharToMultiByte(CP_ACP, 0, kMixed, 0, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(0, WideCharToMultiByte(1252, 0, kMixed, kMixedUnits, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, kMixed, kMixedUnits, nullptr, 0, &dflt, nullptr));
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abc", 3, wsmall, 1));
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abc", -2, nullptr, 0));
}

}  // namespace
