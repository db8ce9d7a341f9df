// The fingerprint text from fixed facts and keys. The expected texts were
// computed once with Python's hmac, hashlib and base64
// (fingerprint_method.py, which prints this table), not with the code under
// test; on the Windows build the hashes are Wine's CNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "exports/kelvo.h"
#include "fingerprint/fingerprint_text.h"

namespace {

std::string KeyOf(size_t nLength, unsigned nStep) {
    std::string key;
    for (size_t i = 0; i < nLength; ++i) key += static_cast<char>((i * nStep) % 256);
    return key;
}

struct FormatRow {
    const char* name;
    std::string key;
    MachineFacts facts;
    const char* text;
};

// The rows of fingerprint_method.py's TABLE.
const FormatRow kRows[] = {
    {"every part",
     "application key of Example Ltd",
     {"02:FC:00:00:00:01;;;52:54:00:12:34:56;;;02:FC:00:00:00:01", "178BFBFD00A00F11",
      "SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\2416633893460932", " 4c4c4544-0042-3510-8052-b4c04f4e4e32 ",
      "3D1219C7C4C5404AAA1F6D2A48ADFDA4\n"},
     "kelvo1;m=RRfH5r-kRbvEzeh8V-AEaQ,aL-qcFVDGjQa_HSOWWQlCg;p=9Gbie-upsx8iLATQUGiu9Q;d=ECaNx31sz7cE031RCIiK9w;"
     "s=oP5A9yhpnuWuY-9CHbCGrA;o=EqDxxHDt6wZpHCfM0GbqqQ"},
    {"every part, another key",
     KeyOf(32, 1),
     {"02:FC:00:00:00:01;;;52:54:00:12:34:56;;;02:FC:00:00:00:01", "178BFBFD00A00F11",
      "SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\2416633893460932", " 4c4c4544-0042-3510-8052-b4c04f4e4e32 ",
      "3D1219C7C4C5404AAA1F6D2A48ADFDA4\n"},
     "kelvo1;m=9U7vJhaIXgl1SUbPnYEjew,j0uvKLj7Uld0DGfwbTYVDA;p=RIiq_g8spBzAig0xXSy8EQ;d=2n6u3RMtGU_azd1TleUHUA;"
     "s=RJQSJK55f20sJ5nLZiL_uA;o=qGjlXO2uXaZjveO8AuUUhQ"},
    {"a Windows machine without a system UUID",
     "k",
     {"00:15:5D:01:02:03", "BFEBFBFF000906EA", "SCSI\\DISK&VEN_&PROD_QEMU_HARDDISK\\4&1A2B3C4D&0&000000",
      "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "B7E0F8A2-3C4D-4E5F-8A9B-0C1D2E3F4A5B"},
     "kelvo1;m=w7SGzYEXLwUBsRpTrWl06g;p=aprYRVP17vZFcmYsGEidMA;d=jTwSSHQ89OiGS3FQSy7Gmg;o=X-EJU_UFh_qMktbd7_v7fg"},
    {"no adapter, placeholder UUID, OS id not made yet",
     std::string(1, '\0'),
     {"", "178BFBFD00A00F11", "SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\2416633893460932",
      "03000200-0400-0500-0006-000700080009", "uninitialized\n"},
     "kelvo1;p=kCQlyOoiD9BGl6A_KM9xpg;d=ScVCInL0E8be_xwg-OI2yA"},
    {"no part, the longest key",
     KeyOf(KELVO_FINGERPRINT_KEY_MAX, 7),
     {"", "", "", "00000000-0000-0000-0000-000000000000", "3d1219c7c4c5404aaa1f6d2a48adfda"},
     "kelvo1"},
};

std::string TextOf(const std::string& key, const MachineFacts& facts) {
    CPartHasher hasher;
    EXPECT_EQ(kCngSuccess, hasher.Open(key.data(), key.size()));
    std::string text;
    EXPECT_EQ(kCngSuccess, FingerprintText(hasher, PartValues(facts), &text));
    return text;
}

TEST(FingerprintFormatTest, TextsOfTheTable) {
    for (const FormatRow& row : kRows) {
        EXPECT_EQ(row.text, TextOf(row.key, row.facts)) << row.name;
    }
}

// The MAC hashes are sorted and distinct whatever the list's order, so the
// order in which WMI lists the adapters moves nothing.
TEST(FingerprintFormatTest, MacOrderAndRepeatsDoNotShow) {
    MachineFacts facts = kRows[0].facts;
    facts.macList = "52:54:00:12:34:56;;;02:FC:00:00:00:01;;;52:54:00:12:34:56;;;52:54:00:12:34:56";
    EXPECT_EQ(kRows[0].text, TextOf(kRows[0].key, facts));
}

// One hasher gives each value's hash again and again: a hash object is
// made for each value, so none carries anything over to the next.
TEST(FingerprintFormatTest, OneHasherGivesTheSameTextEachTime) {
    CPartHasher hasher;
    ASSERT_EQ(kCngSuccess, hasher.Open(kRows[0].key.data(), kRows[0].key.size()));
    const FingerprintValues values = PartValues(kRows[0].facts);
    for (int i = 0; i < 3; ++i) {
        std::string text;
        ASSERT_EQ(kCngSuccess, FingerprintText(hasher, values, &text));
        EXPECT_EQ(kRows[0].text, text);
    }
}

// The header's bound: a machine with n adapters and every other part.
TEST(FingerprintFormatTest, TheLongestTextFitsTheHeadersSize) {
    for (int nAdapters : {0, 1, 2, 7, 100}) {
        MachineFacts facts = kRows[0].facts;
        facts.macList.clear();
        for (int i = 0; i < nAdapters; ++i) {
            char mac[32];
            std::snprintf(mac, sizeof mac, "02:00:00:00:%02X:%02X", i / 256, i % 256);
            facts.macList += (i > 0 ? ";;;" : "") + std::string(mac);
        }
        const std::string text = TextOf(kRows[0].key, facts);
        EXPECT_EQ(static_cast<size_t>(KELVO_FINGERPRINT_SIZE(nAdapters)), text.size() + 1) << nAdapters << " adapters";
    }
}

}  // namespace
