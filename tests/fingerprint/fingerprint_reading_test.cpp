// KelvoCompareFingerprints takes only texts this format makes, with blanks
// around them: every other text, on either side, gives
// KELVO_E_NOT_A_FINGERPRINT, two texts of other keys KELVO_E_KEY_MISMATCH,
// and every null pointer KELVO_E_INVALID_ARGUMENT, each with the outputs
// untouched.
#include <gtest/gtest.h>

#include <string>

#include "exports/kelvo.h"
#include "tests/fingerprint/fingerprint_hashes.h"

namespace {

using namespace fingerprint_test;

const std::string kK = std::string("kelvo2;k=") + kKeyCheck;
const std::string kP = kProcessor;
const std::string kWhole = kEveryPartText;

struct Outputs {
    unsigned present = 0xDEADu;
    unsigned matched = 0xBEEFu;
    int verdict = 77;

    bool Untouched() const { return present == 0xDEADu && matched == 0xBEEFu && verdict == 77; }
};

int Compare(const std::string& stored, const std::string& current, Outputs* pOutputs) {
    return KelvoCompareFingerprints(stored.c_str(), current.c_str(), &pOutputs->present, &pOutputs->matched,
                                    &pOutputs->verdict);
}

TEST(FingerprintReadingTest, TextsOfTheFormatAreTakenWithBlanksAroundThem) {
    const std::string kTexts[] = {
        kK,
        kK + ";f=c",
        kK + ";f=u",
        kK + ";f=cu;p=" + kP,
        kK + ";l=" + kLocalHigh,
        kK + ";m=" + kUniversal + ";o=" + kOs,
        kWhole,
        // What a record, or kelvo-id's output on Windows, may carry around it.
        kWhole + "\n",
        kWhole + "\r\n",
        " \t" + kWhole + " \r\n\n",
        "\n" + kK,
    };
    for (const std::string& text : kTexts) {
        SCOPED_TRACE('"' + text + '"');
        Outputs outputs;
        EXPECT_EQ(KELVO_OK, Compare(text, kWhole, &outputs));
        EXPECT_EQ(KELVO_OK, Compare(kWhole, text, &outputs));
    }
}

TEST(FingerprintReadingTest, MalformedTextsAreRefusedOnEitherSide) {
    const std::string kMalformed[] = {
        "",
        " \r\n",
        "kelvo",
        "Kelvo2",
        "kelvo2",  // the key check is always there
        "kelvo1;k=" + std::string(kKeyCheck),  // another version
        "kelvo1;p=" + kP,
        "kelvo3;k=" + std::string(kKeyCheck),
        "kelvo20;k=" + std::string(kKeyCheck),
        "kelvo2;p=" + kP,  // no key check
        "kelvo2;f=c;k=" + std::string(kKeyCheck),
        kK + ";p=" + kP.substr(0, 21),                      // a short hash
        kK + ";p=" + kP + "A",                              // a long one
        kK + ";p=" + kP.substr(0, 21) + "x",                // its unused bits set
        kK + ";p=" + kP.substr(0, 5) + "+" + kP.substr(6),  // Base64, not Base64url
        kK + ";p=" + kP.substr(0, 20) + "==",
        kK + ";p=" + kP.substr(0, 5) + "\xC3\xA9" + kP.substr(7),
        kK + ";",  // a separator at the end
        kK + ";p=" + kP + ";",
        kK + ";l=" + kLocalLow + ",",
        kK + ";m=",  // an empty list
        kK + ";p=",
        kK + ";l=" + kLocalLow + ",," + kLocalHigh,
        kK + ";;p=" + kP,
        kK + ";x=" + kP,  // an unknown tag
        kK + ";P=" + kP,
        kK + ";pp=" + kP,
        kK + ";=" + kP,
        kK + ";p" + kP,
        kK + ";p:" + kP,
        kK + ";p=" + kP + ";p=" + kP,  // a repeated tag
        kK + ";k=" + kKeyCheck,
        kK + ";l=" + kLocalLow + ";l=" + kLocalHigh,
        kK + ";p=" + kP + ";l=" + kLocalLow,  // tags out of order
        kK + ";l=" + kLocalLow + ";m=" + kUniversal,
        kK + ";o=" + std::string(kOs) + ";s=" + kSystem,
        kK + ";p=" + kP + ";f=c",
        kK + ";l=" + kLocalHigh + "," + kLocalLow,  // MAC hashes out of order
        kK + ";l=" + kLocalLow + "," + kLocalLow,   // ... or repeated
        kK + ";p=" + kP + "," + kDisk,              // two hashes in a part of one
        kK + "," + kOtherKeyCheck,
        kK + ";d=" + std::string(kDisk) + "," + kDisk,
        kK + ";f=",  // flags: at least one, each once, in order, nothing else
        kK + ";f=uc",
        kK + ";f=cc",
        kK + ";f=x",
        kK + ";f=C",
        kK + ";f=" + kP,
        kK + ";f=c;f=u",
        kK + "; p=" + kP,  // blanks inside the text
        kK + ";l=" + kLocalLow + ", " + kLocalHigh,
        kK + " ;p=" + kP,
        kK + "\v",  // a blank the comparison does not take away
        ";p=" + kP,
        kP,
    };
    for (const std::string& text : kMalformed) {
        SCOPED_TRACE('"' + text + '"');
        Outputs outputs;
        EXPECT_EQ(KELVO_E_NOT_A_FINGERPRINT, Compare(text, kWhole, &outputs));
        EXPECT_TRUE(outputs.Untouched());
        EXPECT_EQ(KELVO_E_NOT_A_FINGERPRINT, Compare(kWhole, text, &outputs));
        EXPECT_TRUE(outputs.Untouched());
    }
}

// Texts made under different keys share nothing: the key checks tell them
// apart, as another machine never could.
TEST(FingerprintReadingTest, AnotherKeyIsAKeyMismatchNotAnotherMachine) {
    const std::string other = std::string("kelvo2;k=") + kOtherKeyCheck + ";p=" + kP;
    Outputs outputs;
    EXPECT_EQ(KELVO_E_KEY_MISMATCH, Compare(kWhole, other, &outputs));
    EXPECT_TRUE(outputs.Untouched());
    EXPECT_EQ(KELVO_E_KEY_MISMATCH, Compare(other + "\r\n", kWhole, &outputs));
    EXPECT_TRUE(outputs.Untouched());
    // A malformed text is that first, whatever its key.
    EXPECT_EQ(KELVO_E_NOT_A_FINGERPRINT, Compare(other + ";", kWhole, &outputs));
}

TEST(FingerprintReadingTest, NullPointersAreRefused) {
    for (int nNull = 0; nNull < 5; ++nNull) {
        SCOPED_TRACE(nNull);
        Outputs outputs;
        EXPECT_EQ(KELVO_E_INVALID_ARGUMENT,
                  KelvoCompareFingerprints(nNull == 0 ? nullptr : kWhole.c_str(), nNull == 1 ? nullptr : kWhole.c_str(),
                                           nNull == 2 ? nullptr : &outputs.present,
                                           nNull == 3 ? nullptr : &outputs.matched,
                                           nNull == 4 ? nullptr : &outputs.verdict));
        EXPECT_TRUE(outputs.Untouched());
    }
}

}  // namespace
