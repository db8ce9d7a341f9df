// KelvoCompareFingerprints on any two texts (the input split at its first
// zero byte): a defined result; on KELVO_OK masks of the six parts with the
// matched ones among those present and a verdict of the three, the same
// answer both ways round and on a second call, and a text compared with
// itself matching in every part it has; otherwise the outputs untouched. A
// text the reader takes is one the format writes: put together again from
// what was read, it is the same text; with blanks around it, it is read the
// same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exports/kelvo.h"
#include "fingerprint/fingerprint_comparison.h"
#include "tests/fuzz/fuzz_property.h"

namespace {

using kelvo_fuzz::RequireProperty;

constexpr unsigned kEveryPart = KELVO_PART_MAC | KELVO_PART_LOCAL_MAC | KELVO_PART_PROCESSOR | KELVO_PART_DISK |
                                KELVO_PART_SYSTEM | KELVO_PART_OS;

struct Answer {
    int result;
    unsigned present = 0xA5A5u;
    unsigned matched = 0x5A5Au;
    int verdict = 42;

    bool operator==(const Answer& other) const {
        return result == other.result && present == other.present && matched == other.matched &&
               verdict == other.verdict;
    }
};

Answer Compare(const std::string& a, const std::string& b) {
    Answer answer;
    answer.result = KelvoCompareFingerprints(a.c_str(), b.c_str(), &answer.present, &answer.matched, &answer.verdict);
    return answer;
}

std::string Rewritten(const FingerprintReading& reading) {
    std::string text = kFingerprintVersion;
    for (int nPart = 0; nPart < kPartCount; ++nPart) {
        std::string value(reading.hashes[nPart]);
        if (nPart == kPartFlags) {
            value = std::string(reading.inContainer ? "c" : "") + (reading.inUserNamespace ? "u" : "");
        }
        if (value.empty()) continue;
        text += ';';
        text += kFingerprintParts[nPart].tag;
        text += '=';
        text += value;
    }
    return text;
}

unsigned PartsOf(const FingerprintReading& reading) {
    unsigned parts = 0;
    for (int nPart = 0; nPart < kPartCount; ++nPart) {
        if (reading.Has(nPart)) parts |= kFingerprintParts[nPart].bit;
    }
    return parts;
}

void CheckReading(const std::string& text) {
    FingerprintReading reading;
    if (!ReadFingerprint(text, &reading)) return;
    RequireProperty(Rewritten(reading) == text, "a text that is read is the text the format writes");
    const Answer self = Compare(text, text);
    RequireProperty(self.result == KELVO_OK, "a text that is read compares");
    RequireProperty(self.present == PartsOf(reading) && self.matched == self.present,
                    "a text matches itself in every part it has");
    RequireProperty(Compare(" \t" + text + "\r\n", text) == self, "blanks around a text change nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nSplit = input.find('\0');
    const std::string a = input.substr(0, nSplit);
    std::string b = nSplit == std::string::npos ? std::string() : input.substr(nSplit + 1);
    b = b.substr(0, b.find('\0'));

    const Answer first = Compare(a, b);
    RequireProperty(first.result == KELVO_OK || first.result == KELVO_E_NOT_A_FINGERPRINT ||
                        first.result == KELVO_E_KEY_MISMATCH,
                    "a defined result");
    RequireProperty(Compare(a, b) == first, "the same texts give the same answer");
    const Answer reverse = Compare(b, a);
    RequireProperty(reverse == first, "the answer does not depend on which text is stored");
    if (first.result == KELVO_OK) {
        RequireProperty((first.present & ~kEveryPart) == 0, "only the six parts are present");
        RequireProperty((first.matched & ~first.present) == 0, "only present parts match");
        RequireProperty(first.verdict == KELVO_VERDICT_OTHER || first.verdict == KELVO_VERDICT_SAME ||
                            first.verdict == KELVO_VERDICT_UNSURE,
                        "a verdict of the three");
        RequireProperty(first.verdict != KELVO_VERDICT_SAME || (first.matched & KELVO_PART_SYSTEM) != 0 ||
                            (first.present & KELVO_PART_SYSTEM) == 0,
                        "no same machine where the system UUIDs differ");
    } else {
        RequireProperty(first.present == 0xA5A5u && first.matched == 0x5A5Au && first.verdict == 42,
                        "a refused comparison writes nothing");
    }
    CheckReading(a);
    CheckReading(b);
    return 0;
}
