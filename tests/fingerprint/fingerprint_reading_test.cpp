// KelvoCompareFingerprints takes only texts this format makes: every other
// text, on either side, and every null pointer give KELVO_E_INVALID_ARGUMENT
// with the outputs untouched.
#include <gtest/gtest.h>

#include <string>

#include "exports/kelvo.h"
#include "tests/fingerprint/fingerprint_hashes.h"

namespace {

using namespace fingerprint_test;

// The hash constants are char arrays, and a string literal plus an array does not compile, so
// these std::string copies let the texts below be joined with + and cut with substr.
const std::string kLow = kMacLow;
const std::string kHigh = kMacHigh;
const std::string kP = kProcessor;
// A valid text with every part: tags in the order m, p, d, s, o and the two MAC hashes ascending.
// It is the good partner in the tests below; if it stopped being valid, the refusals would no
// longer prove anything about the other text. It must stay below kLow, kHigh and kP, because
// initialisation follows the order of declaration.
const std::string kWhole =
    "kelvo1;m=" + kLow + "," + kHigh + ";p=" + kP + ";d=" + kDisk + ";s=" + kSystem + ";o=" + kOs;

// The start values are marks to recognise a write by: 77, for instance, is neither of the verdicts
// 0 and 1.
struct Outputs {
    unsigned present = 0xDEADu;
    unsigned matched = 0xBEEFu;
    int same = 77;

    bool Untouched() const { return present == 0xDEADu && matched == 0xBEEFu && same == 77; }
};

int Compare(const char* pszStored, const char* pszCurrent, Outputs* pOutputs) {
    return KelvoCompareFingerprints(pszStored, pszCurrent, &pOutputs->present, &pOutputs->matched, &pOutputs->same);
}

TEST(FingerprintReadingTest, TextsOfTheFormatAreTaken) {
    // The version tag alone is valid too: a fingerprint may have no parts.
    const std::string kTexts[] = {
        "kelvo1", "kelvo1;p=" + kP, "kelvo1;m=" + kHigh, "kelvo1;o=" + std::string(kOs), kWhole,
    };
    for (const std::string& text : kTexts) {
        Outputs outputs;
        EXPECT_EQ(KELVO_OK, Compare(text.c_str(), kWhole.c_str(), &outputs)) << text;
        EXPECT_EQ(KELVO_OK, Compare(kWhole.c_str(), text.c_str(), &outputs)) << text;
    }
}

TEST(FingerprintReadingTest, MalformedTextsAreRefusedOnEitherSide) {
    // Most entries break one rule and keep the rest right. A hash is 22 characters, 132 bits for
    // 128 bits of hash, so the last character's low four bits must be zero: "Q" is 16 and passes,
    // "x" is 49 and does not. The "+", "==" and two-byte entries keep the length at 22, so a
    // length check alone cannot refuse them.
    const std::string kMalformed[] = {
        "",
        "kelvo",
        "Kelvo1",
        "kelvo2",
        "kelvo0;p=" + kP,
        "kelvo10",
        "kelvo1;p=" + kP.substr(0, 21),                      // a short hash
        "kelvo1;p=" + kP + "A",                              // a long one
        "kelvo1;p=" + kP.substr(0, 21) + "x",                // its unused bits set
        "kelvo1;p=" + kP.substr(0, 5) + "+" + kP.substr(6),  // Base64, not Base64url
        "kelvo1;p=" + kP.substr(0, 20) + "==",
        "kelvo1;p=" + kP.substr(0, 5) + "\xC3\xA9" + kP.substr(7),
        "kelvo1;",  // a separator at the end
        "kelvo1;p=" + kP + ";",
        "kelvo1;m=" + kLow + ",",
        "kelvo1;m=",  // an empty list
        "kelvo1;p=",
        "kelvo1;m=" + kLow + ",," + kHigh,
        "kelvo1;;p=" + kP,
        "kelvo1;x=" + kP,  // an unknown tag
        "kelvo1;P=" + kP,
        "kelvo1;pp=" + kP,
        "kelvo1;=" + kP,
        "kelvo1;p" + kP,
        "kelvo1;p:" + kP,
        "kelvo1;p=" + kP + ";p=" + kP,  // a repeated tag
        "kelvo1;m=" + kLow + ";m=" + kHigh,
        "kelvo1;p=" + kP + ";m=" + kLow,  // tags out of order
        "kelvo1;o=" + std::string(kOs) + ";s=" + kSystem,
        "kelvo1;m=" + kHigh + "," + kLow,  // MAC hashes out of order
        "kelvo1;m=" + kLow + "," + kLow,   // ... or repeated
        "kelvo1;p=" + kP + "," + kDisk,    // two hashes in a part of one
        "kelvo1;d=" + std::string(kDisk) + "," + kDisk,
        " kelvo1",  // anything around the text
        "kelvo1 ",
        "kelvo1\n",
        "kelvo1;p=" + kP + " ",
        "kelvo1; p=" + kP,
        "kelvo1;m=" + kLow + ", " + kHigh,
        ";p=" + kP,
        kP,
    };
    for (const std::string& text : kMalformed) {
        SCOPED_TRACE('"' + text + '"');
        Outputs outputs;
        // The second call reuses these outputs, which works because the first must leave the marks
        // in place.
        EXPECT_EQ(KELVO_E_INVALID_ARGUMENT, Compare(text.c_str(), kWhole.c_str(), &outputs));
        EXPECT_TRUE(outputs.Untouched());
        EXPECT_EQ(KELVO_E_INVALID_ARGUMENT, Compare(kWhole.c_str(), text.c_str(), &outputs));
        EXPECT_TRUE(outputs.Untouched());
    }
}

TEST(FingerprintReadingTest, NullPointersAreRefused) {
    // Each round nulls one of the five arguments, in parameter order, and keeps the other four
    // valid.
    for (int nNull = 0; nNull < 5; ++nNull) {
        SCOPED_TRACE(nNull);
        Outputs outputs;
        EXPECT_EQ(
            KELVO_E_INVALID_ARGUMENT,
            KelvoCompareFingerprints(nNull == 0 ? nullptr : kWhole.c_str(), nNull == 1 ? nullptr : kWhole.c_str(),
                                     nNull == 2 ? nullptr : &outputs.present, nNull == 3 ? nullptr : &outputs.matched,
                                     nNull == 4 ? nullptr : &outputs.same));
        EXPECT_TRUE(outputs.Untouched());
    }
}

}  // namespace
