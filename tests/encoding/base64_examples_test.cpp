#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <type_traits>

#include "encoding/base64_coder.h"
#include "encoding/base64_encode.h"
#include "encoding/base64_values.h"
#include "tests/encoding/reference_base64.h"

namespace {

using encoding_test::BufferText;
using encoding_test::Bytes;

// Encoders on several threads read the table at once; being const it can
// never be written while they do.
static_assert(std::is_same_v<decltype(Base64Alphabet), const char[64]>, "the alphabet is a constant table");

TEST(Base64AlphabetTest, IsTheTableOfRfc4648) {
    const std::string expected = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    EXPECT_EQ(std::string(Base64Alphabet, 64), expected);
}

// The way back: every character of the encoder's alphabet, and of Base64url's
// with "-" and "_" in place of "+" and "/", gives its value; no other byte
// has one in that alphabet.
TEST(Base64AlphabetTest, EachCharacterGivesBackItsValueAndNoOtherByteHasOne) {
    for (const Base64Form form : {Base64Form::Standard, Base64Form::Url}) {
        std::string alphabet(Base64Alphabet, 64);
        if (form == Base64Form::Url) {
            alphabet[62] = '-';
            alphabet[63] = '_';
        }
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            const std::size_t at = alphabet.find(c);
            EXPECT_EQ(at == std::string::npos ? -1 : static_cast<int>(at), Base64Value(c, form))
                << "byte " << byte << (form == Base64Form::Url ? " in Base64url" : " in Base64");
        }
    }
}

struct Example {
    Bytes input;
    const char* pszText;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter as its
// text, so it must stay in the namespace of Example.
void PrintTo(const Example& example, std::ostream* os) { *os << '"' << example.pszText << '"'; }

class Base64ExampleTest : public testing::TestWithParam<Example> {};

TEST_P(Base64ExampleTest, BufferHoldsTheTextAndOneLineFeed) {
    const Example& example = GetParam();
    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    ASSERT_TRUE(Base64Encode(&buffer, encoding_test::AsChars(example.input), encoding_test::LengthOf(example.input)));
    EXPECT_EQ(BufferText(buffer), std::string(example.pszText) + "\n");
    // Each example has one to three bytes, so one group of four characters plus the line feed; a
    // longer example would break this fixed count.
    EXPECT_EQ(buffer.count, 5);
    EXPECT_EQ(buffer.capacity, 512);
    ByteBufferFree(&buffer);
}

TEST_P(Base64ExampleTest, CoderHoldsTheTextWithoutTheLineFeed) {
    const Example& example = GetParam();
    CBase64Coder coder;
    const char* pszText = coder.Encode(encoding_test::AsChars(example.input), encoding_test::LengthOf(example.input));
    ASSERT_NE(pszText, nullptr);
    EXPECT_STREQ(pszText, example.pszText);
    EXPECT_EQ(pszText, coder.m_pszEncoded);
}

// The inputs reach both ends of the alphabet and both paddings. For 0xFB 0xFF the bits split into
// 111110, 111111 and 1111 filled up with two zeros: 62, 63 and 60, giving "+/8" and one "=".
INSTANTIATE_TEST_SUITE_P(Vectors, Base64ExampleTest,
                         testing::Values(Example{{'a', 'b', 'c'}, "YWJj"}, Example{{'a'}, "YQ=="},
                                         Example{{'a', 'b'}, "YWI="}, Example{{0x80, 0xFF, 0x7F}, "gP9/"},
                                         Example{{0xFB, 0xFF}, "+/8="}, Example{{0x00}, "AA=="},
                                         Example{{0xFF, 0xFF, 0xFF}, "////"},
                                         Example{{0x00, 0x00, 0x00}, "AAAA"}));

// A length of 0 or below reads nothing: a null input must not be touched.
class Base64NoLengthTest : public testing::TestWithParam<int> {};

TEST_P(Base64NoLengthTest, BufferHoldsOneLineFeedAndNothingIsRead) {
    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    ASSERT_TRUE(Base64Encode(&buffer, nullptr, GetParam()));
    EXPECT_EQ(BufferText(buffer), "\n");
    EXPECT_EQ(buffer.count, 1);
    EXPECT_EQ(buffer.capacity, 512);
    ByteBufferFree(&buffer);
}

TEST_P(Base64NoLengthTest, CoderGivesNull) {
    CBase64Coder coder;
    EXPECT_EQ(coder.Encode(nullptr, GetParam()), nullptr);
    EXPECT_EQ(coder.m_pszEncoded, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Base64NoLengthTest, testing::Values(0, -1, -3, INT_MIN));

// The length comes from the caller, not from a terminator: five bytes make one whole group and a
// two-byte end, hence eight characters with one "=".
TEST(Base64ExampleTest, ZeroBytesInsideTheInputAreEncodedLikeAnyOther) {
    const char input[] = {'a', '\0', 'b', '\0', '\0'};
    CBase64Coder coder;
    const char* pszText = coder.Encode(input, 5);
    ASSERT_NE(pszText, nullptr);
    EXPECT_STREQ(pszText, "YQBiAAA=");
}

}  // namespace
