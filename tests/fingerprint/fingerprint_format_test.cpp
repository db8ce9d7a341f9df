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
const MachineFacts kEveryPart = {"02:FC:00:00:00:01;;;00:1B:21:3A:4F:5C;;;52:54:00:12:34:56;;;02:FC:00:00:00:01",
                                 "178BFBFD00A00F11",
                                 " WD-WCC7K1234567 ",
                                 " 4c4c4544-0042-3510-8052-b4c04f4e4e32 ",
                                 "3D1219C7C4C5404AAA1F6D2A48ADFDA4\n",
                                 false,
                                 false};
const FormatRow kRows[] = {
    {"every part", "application key of Example Ltd", kEveryPart,
     "kelvo2;k=fnMfCzLSzeaim1XgNf2Qdw;m=qnL56vhzPQyHp3Qa4BGecQ;l=N9RzWZvWIgSnb76Rhd7pkw,fXGH2l6GKcSMtPv8oaHcVA;"
     "p=9Gbie-upsx8iLATQUGiu9Q;d=zv2iBP_IuS22BMAbtl84fw;s=oP5A9yhpnuWuY-9CHbCGrA;o=EqDxxHDt6wZpHCfM0GbqqQ"},
    {"every part, another key", KeyOf(32, 1), kEveryPart,
     "kelvo2;k=qJSQHJuKPErnYulJsTwRZA;m=3H3Gd3moNvdmxFx0pMoKvw;l=qSnUl0TxfnRAtJ2ZXLPrpA,zwznff_-B_3HUNbQ-3yQ6A;"
     "p=RIiq_g8spBzAig0xXSy8EQ;d=FEzhTssHY6tqk5ZWjU6W_w;s=RJQSJK55f20sJ5nLZiL_uA;o=qGjlXO2uXaZjveO8AuUUhQ"},
    {"a container in a user namespace, local addresses only",
     "sixteen byte key",
     {"02:42:AC:11:00:02", "BFEBFBFF000906EA", "vm-disk-01", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
      "B7E0F8A2-3C4D-4E5F-8A9B-0C1D2E3F4A5B", true, true},
     "kelvo2;k=tvLs97WLZTBugOqI8G0e6A;f=cu;l=ChmVQbmYdJ6LYsw0yZDygw;p=-it-g2fAYJcQSlllvWxSyA;"
     "d=z2DNx1g7ajZqGO21BOdtxQ;o=Of1myZiGtCzI1ffdJyDWSg"},
    {"placeholders everywhere, a container",
     std::string(16, '\0'),
     {"", "178BFBFD00A00F11", "QM00001", "FEFEFEFE-FEFE-FEFE-FEFE-FEFEFEFEFEFE", "uninitialized\n", true, false},
     "kelvo2;k=N8LML9ZXxIazOHu8KUqZ9A;f=c;p=kCQlyOoiD9BGl6A_KM9xpg"},
    {"no part but the key check, the longest key",
     KeyOf(KELVO_FINGERPRINT_KEY_MAX, 7),
     {"", "", "00000000", "10000000-0000-8000-0040-000000000000", "3d1219c7c4c5404aaa1f6d2a48adfda", false, true},
     "kelvo2;k=05k8kHdDtQVmJw8sMReG1w;f=u"},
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
    facts.macList = "52:54:00:12:34:56;;;00:1B:21:3A:4F:5C;;;02:FC:00:00:00:01;;;52:54:00:12:34:56;;;00:1B:21:3A:4F:5C";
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

// The header's bound: a machine with n adapters, universal and local, every
// other part and both flags takes exactly KELVO_FINGERPRINT_SIZE(n) with the
// zero byte, and any with fewer no more.
TEST(FingerprintFormatTest, TheLongestTextFitsTheHeadersSize) {
    for (int nAdapters : {0, 1, 2, 7, 100}) {
        for (const bool bothKinds : {false, true}) {
            MachineFacts facts = kRows[0].facts;
            facts.inContainer = facts.inUserNamespace = bothKinds;
            facts.macList.clear();
            for (int i = 0; i < nAdapters; ++i) {
                char mac[32];
                // Every other address universal, where both kinds are asked for.
                std::snprintf(mac, sizeof mac, "%02X:00:00:00:%02X:%02X", bothKinds && i % 2 == 1 ? 0 : 2, i / 256,
                              i % 256);
                facts.macList += (i > 0 ? ";;;" : "") + std::string(mac);
            }
            const std::string text = TextOf(kRows[0].key, facts);
            SCOPED_TRACE(std::to_string(nAdapters) + " adapters" + (bothKinds ? " of both kinds" : ""));
            EXPECT_LE(text.size() + 1, static_cast<size_t>(KELVO_FINGERPRINT_SIZE(nAdapters)));
            if (bothKinds && nAdapters >= 2) {
                EXPECT_EQ(static_cast<size_t>(KELVO_FINGERPRINT_SIZE(nAdapters)), text.size() + 1);
            }
        }
    }
}

}  // namespace
