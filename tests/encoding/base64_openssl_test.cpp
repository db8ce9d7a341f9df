// A second, outside opinion on the characters: OpenSSL's encoder.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "encoding/base64_coder.h"
#include "encoding/base64_encode.h"
#include "tests/encoding/reference_base64.h"

namespace {

using encoding_test::Bytes;

std::string OpenSslBase64(const Bytes& input) {
    // Four characters for each group of three bytes, rounded up, plus one for the zero byte
    // EVP_EncodeBlock writes at the end: 4 input bytes need 9.
    std::vector<unsigned char> out(4 * ((input.size() + 2) / 3) + 1);
    // The returned length leaves out that zero byte, so the string built from it holds the
    // characters alone.
    const int nWritten = EVP_EncodeBlock(out.data(), input.data(), static_cast<int>(input.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(nWritten));
}

TEST(Base64OpenSslTest, EveryLengthUpTo1200MatchesEvpEncodeBlock) {
    for (int nLength = 0; nLength <= 1200; ++nLength) {
        const Bytes input = encoding_test::RandomBytes(nLength, 31337u + static_cast<unsigned>(nLength));
        const std::string expected = OpenSslBase64(input);

        ByteBuffer buffer{nullptr, 0, nullptr, 0};
        ASSERT_TRUE(Base64Encode(&buffer, encoding_test::AsChars(input), nLength));
        const std::string text = encoding_test::BufferText(buffer);
        ByteBufferFree(&buffer);
        // EVP_EncodeBlock puts in no line feeds, so only the characters can be compared.
        ASSERT_EQ(encoding_test::WithoutLineFeeds(text), expected) << nLength << " bytes";

        CBase64Coder coder;
        const char* pszHeld = coder.Encode(encoding_test::AsChars(input), nLength);
        // Empty input has no held text to compare: the coder gives null, while the buffer above
        // still matches as an empty string once its line feed is removed.
        if (nLength == 0) {
            ASSERT_EQ(pszHeld, nullptr);
        } else {
            ASSERT_NE(pszHeld, nullptr);
            ASSERT_EQ(encoding_test::WithoutLineFeeds(pszHeld), expected) << nLength << " bytes";
        }
    }
}

}  // namespace
