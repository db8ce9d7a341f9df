#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "encoding/base64_coder.h"
#include "encoding/base64_encode.h"
#include "tests/encoding/guarded_bytes.h"
#include "tests/encoding/reference_base64.h"

namespace {

using encoding_test::Bytes;
using encoding_test::GuardedBytes;

// The input ends right before an inaccessible page: reading one byte past it
// would end the test program.
TEST(Base64LastReadableByteTest, InputEndingAtAGuardPageIsEncodedWithoutReadingPastIt) {
    // The lengths up to 120 end at every place of a group and of the
    // encoder's four-group steps; the longer ones cross its chunks.
    std::vector<int> lengths;
    for (int n = 1; n <= 120; ++n) lengths.push_back(n);
    for (int n : {376, 767, 768, 769, 4096, 5000}) lengths.push_back(n);
    for (int nLength : lengths) {
        const Bytes bytes = encoding_test::RandomBytes(nLength, 5u + static_cast<unsigned>(nLength));
        GuardedBytes guarded(bytes.size());
        ASSERT_NE(guarded.Data(), nullptr);
        std::memcpy(guarded.Data(), bytes.data(), bytes.size());

        const std::string expected = encoding_test::WithLineFeeds(encoding_test::ReferenceBase64(bytes));
        ByteBuffer buffer{nullptr, 0, nullptr, 0};
        ASSERT_TRUE(Base64Encode(&buffer, guarded.Data(), nLength));
        EXPECT_EQ(encoding_test::BufferText(buffer), expected) << nLength << " bytes";
        ByteBufferFree(&buffer);

        CBase64Coder coder;
        const char* pszHeld = coder.Encode(guarded.Data(), nLength);
        ASSERT_NE(pszHeld, nullptr);
        EXPECT_EQ(std::string(pszHeld) + "\n", expected) << nLength << " bytes";
    }
}

// A length whose text would not fit the buffer's int count is refused before
// a byte is read: here the few real bytes end at a guard page, so an encoder
// that started would fault at once.
TEST(Base64LastReadableByteTest, LengthTooLongToCountIsRefusedBeforeAnyRead) {
    GuardedBytes guarded(3);
    ASSERT_NE(guarded.Data(), nullptr);
    std::memcpy(guarded.Data(), "abc", 3);

    for (int nLength : {INT_MAX, INT_MAX / 4 * 3, 1700000000}) {
        ByteBuffer buffer{reinterpret_cast<char*>(1), 1, nullptr, 1};
        EXPECT_FALSE(Base64Encode(&buffer, guarded.Data(), nLength)) << nLength;
        EXPECT_EQ(buffer.data, nullptr);
        EXPECT_EQ(buffer.capacity, 0);
        EXPECT_EQ(buffer.cursor, nullptr);
        EXPECT_EQ(buffer.count, 0);
        ByteBufferFree(&buffer);

        CBase64Coder coder;
        ASSERT_NE(coder.Encode("abc", 3), nullptr);
        EXPECT_EQ(coder.Encode(guarded.Data(), nLength), nullptr) << nLength;
        EXPECT_EQ(coder.m_pszEncoded, nullptr) << "the text held before is released";
    }
}

}  // namespace
