/*
 * Exercises CString through its public operations: assignment, appending, copying, trimming, and
 * conversion to and from UTF-16. Most checks read the result back through Text, which takes the
 * pointer and the length separately. The conversion tests go one way with AssignWide and the other
 * with AllocSysString, whose BSTR the test itself must free.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/mfc/afx.h"

namespace {

// The length is passed explicitly, so a wrong GetLength shows up in the comparison instead of
// being hidden by a stop at the first zero.
std::string Text(const CString& str) { return std::string(static_cast<LPCSTR>(str), str.GetLength()); }

TEST(CStringTest, BuildsAssignsAndAppends) {
    CString str;
    EXPECT_TRUE(str.IsEmpty());
    EXPECT_STREQ("", static_cast<LPCSTR>(str));

    str = "02:FC:00:00:00:01";
    EXPECT_EQ(17, str.GetLength());
    str += ";;;";
    str += CString("02:FC:00:00:00:02");
    str += '!';
    EXPECT_EQ("02:FC:00:00:00:01;;;02:FC:00:00:00:02!", Text(str));

    str = static_cast<LPCSTR>(nullptr);
    EXPECT_TRUE(str.IsEmpty());
}

TEST(CStringTest, AppendsAndAssignsItsOwnText) {
    CString str("abc");
    str += str;
    EXPECT_EQ("abcabc", Text(str));
    // The source points into the string's own text, at the second "abc" of "abcabc", so it must
    // still be readable while the append grows the string.
    str += static_cast<LPCSTR>(str) + 3;
    EXPECT_EQ("abcabcabc", Text(str));
    // Offset 6 of nine characters leaves the last "abc", which overlaps the text being replaced.
    str = static_cast<LPCSTR>(str) + 6;
    EXPECT_EQ("abc", Text(str));
    const CString& alias = str;
    str = alias;
    EXPECT_EQ("abc", Text(str));
}

TEST(CStringTest, CopiesAndMovesAreIndependent) {
    CString original("disk");
    CString copy(original);
    copy += "0";
    EXPECT_EQ("disk", Text(original));
    CString moved(static_cast<CString&&>(copy));
    EXPECT_EQ("disk0", Text(moved));
    EXPECT_TRUE(copy.IsEmpty());  // NOLINT: a moved-from CString is empty
}

TEST(CStringTest, TrimsWhiteSpaceAtBothEndsOnly) {
    struct Case {
        const char* input;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        {"", "", ""},
        {"abc", "abc", "abc"},
        {"  a b  ", "a b  ", "  a b"},
        {"\t\n\v\f\r x\r\n", "x\r\n", "\t\n\v\f\r x"},
        {" \t\r\n ", "", ""},
        {"a\tb", "a\tb", "a\tb"},
    };
    for (const Case& c : cases) {
        CString left(c.input);
        left.TrimLeft();
        EXPECT_EQ(c.left, Text(left)) << "TrimLeft of '" << c.input << "'";
        CString right(c.input);
        right.TrimRight();
        EXPECT_EQ(c.right, Text(right)) << "TrimRight of '" << c.input << "'";
    }
}

// The argument is a set of characters, not a suffix: ";;;" means the same as ";". Seven semicolons
// therefore all go, though seven is no multiple of three, and "A; ;" loses only its last one
// because the space ends the run.
TEST(CStringTest, TrimRightWithASetRemovesTheWholeRun) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"A;;;", "A"},
        {"A;;;B;;;", "A;;;B"},
        {"A;", "A"},
        {";;;;;;;", ""},
        {"A; ;", "A; "},
        {"A", "A"},
        {"", ""},
    };
    for (const Case& c : cases) {
        CString str(c.input);
        str.TrimRight(";;;");
        EXPECT_EQ(c.expected, Text(str)) << "input '" << c.input << "'";
    }
}

TEST(CStringTest, ConvertsFromUtf16AndBack) {
    const WCHAR wide[] = {'S', 'A', 'T', 'A', ' ', '0', 0};
    CString str;
    AssignWide(str, wide);
    EXPECT_EQ("SATA 0", Text(str));

    BSTR bstr = AllocSysString(str);
    ASSERT_NE(nullptr, bstr);
    EXPECT_EQ(6u, SysStringLen(bstr));
    // Index 6 is one past the six characters, so the closing zero is compared too.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(wide[i], bstr[i]) << "unit " << i;
    SysFreeString(bstr);

    // A null source empties the string, and an empty string still gives an allocated BSTR of
    // length 0, not a null one.
    AssignWide(str, nullptr);
    EXPECT_TRUE(str.IsEmpty());
    bstr = AllocSysString(str);
    ASSERT_NE(nullptr, bstr);
    EXPECT_EQ(0u, SysStringLen(bstr));
    EXPECT_EQ(0, bstr[0]);
    SysFreeString(bstr);
}

TEST(CStringTest, LoneSurrogateBecomesQuestionMark) {
    // 0xD800 needs a low surrogate after it and 0xDC00 a high one before it; neither has its
    // partner here.
    const WCHAR lone[] = {'a', 0xD800, 'b', 0xDC00, 0};
    CString str;
    AssignWide(str, lone);
    EXPECT_EQ("a?b?", Text(str));
}

#if !defined(_WIN32)
// Elsewhere the ANSI code page is UTF-8.
TEST(CStringTest, UsesUtf8AsTheAnsiCodePage) {
    // Four units but three characters: the last two are a surrogate pair, so the UTF-8 takes 2 + 3
    // + 4 = 9 bytes.
    const WCHAR wide[] = {0x00E9, 0x4E2D, 0xD83D, 0xDE00, 0};
    CString str;
    AssignWide(str, wide);
    EXPECT_EQ("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", Text(str));

    BSTR bstr = AllocSysString(str);
    ASSERT_EQ(4u, SysStringLen(bstr));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(wide[i], bstr[i]) << "unit " << i;
    SysFreeString(bstr);

    // Bytes that are no UTF-8 become U+FFFD on the way to UTF-16.
    CString invalid("a\xFF" "b\xC3");
    // 0xFF never occurs in UTF-8 and the final 0xC3 lacks its second byte; each becomes one unit.
    bstr = AllocSysString(invalid);
    const WCHAR expected[] = {'a', 0xFFFD, 'b', 0xFFFD};
    ASSERT_EQ(4u, SysStringLen(bstr));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], bstr[i]) << "unit " << i;
    SysFreeString(bstr);
}
#endif

TEST(CStringTest, GetAtChecksItsIndex) {
    CString str("ab");
    EXPECT_EQ('b', str.GetAt(1));
    EXPECT_THROW(str.GetAt(2), CInvalidArgException);
    EXPECT_THROW(str.GetAt(-1), CInvalidArgException);
}

}  // namespace
