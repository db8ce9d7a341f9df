// Numbers as sysfs and procfs write them, each the whole text or nothing:
// the rows are the texts a hand-made parser gets wrong (a sign it should
// refuse, digits that wrap past the type's range, junk after the digits).
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/ascii_text.h"

namespace {

constexpr long long kLongMax = std::numeric_limits<long long>::max();
constexpr long long kLongMin = std::numeric_limits<long long>::min();
constexpr unsigned long long kUnsignedMax = std::numeric_limits<unsigned long long>::max();
const std::nullopt_t none = std::nullopt;

TEST(AsciiNumbersTest, DecimalTextsGiveTheirNumberOrNothing) {
    struct Case {
        std::string text;
        std::optional<unsigned long long> digits;  // DecimalDigits
        std::optional<long long> unsignedNumber;   // ParseDecimal
        std::optional<long long> signedNumber;     // ParseSignedDecimal
    };
    const Case cases[] = {
        {"4", 4, 4, 4},
        {"007", 7, 7, 7},
        {" 4\n", none, 4, 4},
        {"\t-1 \n", none, none, -1},
        {"-0", none, none, 0},
        {"", none, none, none},
        {" \t\n", none, none, none},
        {"-", none, none, none},
        {"+1", none, none, none},
        {"- 1", none, none, none},
        {"--1", none, none, none},
        {"12a", none, none, none},
        {"1 2", none, none, none},
        {"0x10", none, none, none},
        {std::string("1\0", 2), none, none, none},
        {"\xD9\xA3", none, none, none},  // ARABIC-INDIC DIGIT THREE
        // The ends of the ranges, and one past them.
        {"9223372036854775807", 9223372036854775807ull, kLongMax, kLongMax},
        {"9223372036854775808", 9223372036854775808ull, none, none},
        {"-9223372036854775808", none, none, kLongMin},
        {"-9223372036854775809", none, none, none},
        {"18446744073709551615", kUnsignedMax, none, none},
        {"18446744073709551616", none, none, none},
        {"99999999999999999999999", none, none, none},
        // Leading zeros do not make a number too long.
        {"00000000000000000000000000042", 42, 42, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(c.digits, DecimalDigits(c.text));
        EXPECT_EQ(c.unsignedNumber, ParseDecimal(c.text));
        EXPECT_EQ(c.signedNumber, ParseSignedDecimal(c.text));
    }
}

TEST(AsciiNumbersTest, HexadecimalTextsGiveTheirNumberOrNothing) {
    struct Case {
        std::string text;
        std::optional<unsigned long long> number;
    };
    const Case cases[] = {
        {"0x1003", 0x1003},
        {"1003", 0x1003},
        {"0X1f", 0x1f},
        {"0", 0},
        {"  0x1003\n", 0x1003},
        {"00000705", 0x705},
        {"", none},
        {"0x", none},
        {"x10", none},
        {"0x0x1", none},
        {"0x 1", none},
        {"0x1 0", none},
        {"-1", none},
        {"0x-1", none},
        {"+1", none},
        {"0x+1", none},
        {"1g", none},
        {"ffffffffffffffff", kUnsignedMax},
        {"0x10000000000000000", none},
        {"0x000000000000000000001", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(c.number, ParseHex(c.text));
    }
}

// What Xen's features file and the like start with: the digits up to the
// first byte that is none, after blanks and "0x".
TEST(AsciiNumbersTest, LeadingHexadecimalTakesTheDigitsThatStartTheText) {
    struct Case {
        std::string text;
        std::optional<unsigned long long> number;
    };
    const Case cases[] = {
        {"00000705", 0x705},
        {"00000705 dom0\n", 0x705},
        {" \t0x1f,2", 0x1f},
        {"0x0x1", 0},
        {"ffffffffffffffff;", kUnsignedMax},
        {"10000000000000000", none},
        {"", none},
        {"0x", none},
        {"g1", none},
        {"-1", none},
        {"\xD9\xA3", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(c.number, LeadingHex(c.text));
    }
}

}  // namespace
