// The longest texts the public header promises a caller, worked out with the
// encoder itself: a processor ID of 16 hexadecimal digits, a disk ID of 199
// characters (the bound of a device instance identifier), and MAC lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "encoding/base64_coder.h"
#include "exports/kelvo.h"

namespace {

size_t EncodedSize(size_t nBytes) {
    const std::string text(nBytes, 'X');
    CBase64Coder coder;
    const char* pszEncoded = coder.Encode(text.data(), static_cast<int>(text.size()));
    return pszEncoded == nullptr ? 1 : std::strlen(pszEncoded) + 1;
}

TEST(PublicSizeBoundsTest, IdentifiersFitTheSizesTheHeaderStates) {
    EXPECT_EQ(static_cast<size_t>(KELVO_PROCESSOR_ID_SIZE), EncodedSize(16));
    EXPECT_EQ(static_cast<size_t>(KELVO_DISK_ID_SIZE), EncodedSize(199));
    // A shorter identifier never needs more.
    for (size_t n = 0; n <= 199; ++n) EXPECT_LE(EncodedSize(n), static_cast<size_t>(KELVO_DISK_ID_SIZE)) << n;
}

TEST(PublicSizeBoundsTest, MacListsFitTheSizesTheHeaderStates) {
    const std::string mac = "02:FC:00:00:00:01";
    ASSERT_EQ(static_cast<size_t>(KELVO_MAC_SIZE), mac.size() + 1);
    // The bound takes n once, so it keeps the 3 bytes of a separator for
    // every adapter, the first one's included.
    std::string list;
    for (int n = 0; n <= 5; ++n) {
        EXPECT_LE(list.size() + 1, static_cast<size_t>(KELVO_MAC_LIST_SIZE(n))) << n << " adapters";
        if (n > 0) {
            EXPECT_EQ(static_cast<size_t>(KELVO_MAC_LIST_SIZE(n)), list.size() + 4) << n << " adapters";
        }
        list += (list.empty() ? "" : ";;;") + mac;
    }
}

TEST(PublicSizeBoundsTest, SizeMacrosTakeTheirArgumentOnce) {
    int n = 3;
    const size_t cbList = KELVO_MAC_LIST_SIZE(n++);
    EXPECT_EQ(4, n);
    const size_t cbFingerprint = KELVO_FINGERPRINT_SIZE(n++);
    EXPECT_EQ(5, n);
    EXPECT_EQ(cbList, static_cast<size_t>(KELVO_MAC_LIST_SIZE(3)));
    EXPECT_EQ(cbFingerprint, static_cast<size_t>(KELVO_FINGERPRINT_SIZE(4)));
}

}  // namespace
