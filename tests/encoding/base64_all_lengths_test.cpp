#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "encoding/base64_coder.h"
#include "encoding/base64_encode.h"
#include "tests/encoding/reference_base64.h"

namespace {

using encoding_test::BufferText;
using encoding_test::Bytes;

// Encodes the bytes both ways the library offers and checks them against the
// reference: the characters, where the line feeds stand, the buffer's count
// and capacity, and the coder's text.
void ExpectEncodedAsReference(const Bytes& input) {
    const int nLength = encoding_test::LengthOf(input);
    const std::string characters = encoding_test::ReferenceBase64(input);

    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    ASSERT_TRUE(Base64Encode(&buffer, encoding_test::AsChars(input), nLength)) << nLength << " bytes";
    const std::string text = BufferText(buffer);
    EXPECT_EQ(encoding_test::WithoutLineFeeds(text), characters) << nLength << " bytes";
    EXPECT_EQ(text, encoding_test::WithLineFeeds(characters)) << nLength << " bytes";
    EXPECT_EQ(buffer.count, encoding_test::FormulaCount(nLength)) << nLength << " bytes";
    EXPECT_EQ(buffer.cursor, buffer.data + buffer.count);
    EXPECT_EQ(buffer.capacity, (buffer.count / 512 + 1) * 512) << nLength << " bytes";
    ByteBufferFree(&buffer);

    CBase64Coder coder;
    const char* pszHeld = coder.Encode(encoding_test::AsChars(input), nLength);
    if (nLength == 0) {
        EXPECT_EQ(pszHeld, nullptr);
        return;
    }
    ASSERT_NE(pszHeld, nullptr) << nLength << " bytes";
    EXPECT_EQ(std::strlen(pszHeld) + 1, text.size()) << "a zero byte ends the text and none comes before";
    EXPECT_EQ(std::string(pszHeld) + "\n", text) << nLength << " bytes";
}

TEST(Base64AllLengthsTest, EveryLengthUpTo1200MatchesTheReference) {
    for (int nLength = 0; nLength <= 1200; ++nLength) {
        const Bytes input = encoding_test::RandomBytes(nLength, static_cast<unsigned>(nLength) * 2654435761u);
        ExpectEncodedAsReference(input);
        if (HasFailure()) return;
    }
}

// Each byte value at each place of a group, in inputs that end in a whole
// group or in a short one, among random neighbours.
TEST(Base64AllLengthsTest, EveryByteValueAtEveryOffsetMatchesTheReference) {
    for (int nLength = 1; nLength <= 6; ++nLength) {
        for (int nOffset = 0; nOffset < nLength; ++nOffset) {
            for (int nValue = 0; nValue < 256; ++nValue) {
                Bytes input = encoding_test::RandomBytes(nLength, static_cast<unsigned>(nValue * 31 + nOffset));
                input[static_cast<std::size_t>(nOffset)] = static_cast<unsigned char>(nValue);
                ExpectEncodedAsReference(input);
                if (HasFailure()) {
                    ADD_FAILURE() << "value " << nValue << " at " << nOffset << " of " << nLength;
                    return;
                }
            }
        }
    }
}

// A long input crosses many lines and block steps; the text stays exact.
TEST(Base64AllLengthsTest, LongInputsMatchTheReference) {
    for (int nLength : {4095, 4096, 4097, 65536 + 1}) {
        ExpectEncodedAsReference(encoding_test::RandomBytes(nLength, 77u));
    }
}

}  // namespace
