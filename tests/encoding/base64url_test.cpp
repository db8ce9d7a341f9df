// Unpadded Base64url: RFC 4648's examples, the two characters that differ
// from Base64, every length against the reference encoder, and the one way
// of writing each byte string that IsCanonicalBase64Url accepts.
#include <gtest/gtest.h>

#include <string>

#include "encoding/base64url.h"
#include "tests/encoding/reference_base64.h"

namespace {

using encoding_test::Bytes;

std::string UrlText(const Bytes& bytes) {
    std::string text(Base64UrlLength(bytes.size()), '?');
    Base64UrlEncode(bytes.data(), bytes.size(), text.data());
    return text;
}

Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(Base64UrlTest, ExamplesOfRfc4648WithoutPadding) {
    const std::pair<const char*, const char*> kExamples[] = {
        {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [input, text] : kExamples) {
        EXPECT_EQ(text, UrlText(BytesOf(input))) << input;
    }
    // 62 and 63 in every position of a group, where Base64 has "+" and "/".
    EXPECT_EQ("-_-_", UrlText({0xFB, 0xFF, 0xBF}));
    EXPECT_EQ("_w", UrlText({0xFF}));
}

TEST(Base64UrlTest, EveryLengthIsBase64WithItsOwnTwoCharactersAndNoPadding) {
    for (int nLength = 0; nLength <= 100; ++nLength) {
        const Bytes bytes = encoding_test::RandomBytes(nLength, 17u + static_cast<unsigned>(nLength));
        std::string expected;
        for (char c : encoding_test::ReferenceBase64(bytes)) {
            if (c == '=') continue;
            expected += c == '+' ? '-' : c == '/' ? '_' : c;
        }
        const std::string text = UrlText(bytes);
        ASSERT_EQ(expected, text) << nLength << " bytes";
        EXPECT_TRUE(IsCanonicalBase64Url(text.data(), text.size())) << text;
    }
}

TEST(Base64UrlTest, CanonicalTextsAreTheEncodersOnly) {
    const std::pair<const char*, bool> kTexts[] = {
        {"", true},
        {"Zg", true},
        {"Zh", false},  // the low four bits of a two-character end are not zero
        {"Zm8", true},
        {"Zm9", false},    // the low two bits of a three-character end are not zero
        {"Zm9vY", false},  // one character holds no whole byte
        {"Zm9v", true},
        {"Zm+v", false},
        {"Zm/v", false},
        {"Zm=v", false},
        {"Zm9v\n", false},
        {"-_-_", true},
        {"nw5cFhYlD0SWI_NskECb3w", true},
        {"nw5cFhYlD0SWI_NskECb3x", false},
    };
    for (const auto& [text, canonical] : kTexts) {
        EXPECT_EQ(canonical, IsCanonicalBase64Url(text, std::string(text).size())) << '"' << text << '"';
    }
    EXPECT_FALSE(IsCanonicalBase64Url("Zm\0v", 4));
    EXPECT_TRUE(IsBase64UrlCharacter('-'));
    EXPECT_FALSE(IsBase64UrlCharacter('+'));
    EXPECT_FALSE(IsBase64UrlCharacter('\0'));
    EXPECT_FALSE(IsBase64UrlCharacter('\xE9'));
}

}  // namespace
