// KelvoCompareFingerprints: which parts of two fingerprint texts match, and
// the verdict of the rule. Touches no COM and allocates nothing.
#include <cstring>
#include <string_view>

#include "exports/export_edge.h"
#include "exports/kelvo.h"
#include "fingerprint/fingerprint_comparison.h"

static_assert(KELVO_PART_MAC == kFingerprintParts[kPartUniversalMac].bit &&
                  KELVO_PART_LOCAL_MAC == kFingerprintParts[kPartLocalMac].bit &&
                  KELVO_PART_PROCESSOR == kFingerprintParts[kPartProcessor].bit &&
                  KELVO_PART_DISK == kFingerprintParts[kPartDisk].bit &&
                  KELVO_PART_SYSTEM == kFingerprintParts[kPartSystem].bit &&
                  KELVO_PART_OS == kFingerprintParts[kPartOs].bit,
              "kelvo.h's part bits are the fingerprint's");
static_assert(KELVO_VERDICT_OTHER == static_cast<int>(Verdict::Other) &&
                  KELVO_VERDICT_SAME == static_cast<int>(Verdict::Same) &&
                  KELVO_VERDICT_UNSURE == static_cast<int>(Verdict::Unsure),
              "kelvo.h's verdicts are the rule's");

namespace {

// The text without the spaces, tabs, carriage returns and line feeds around
// it, as a record or a command's output may carry them.
std::string_view WithoutBlanksAround(const char* pszText) {
    std::string_view text(pszText, std::strlen(pszText));
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

int KELVO_CALL KelvoCompareFingerprints(const char* pszStored, const char* pszCurrent, unsigned* pfPresent,
                                        unsigned* pfMatched, int* pVerdict) {
    return RunResultExport([&]() -> int {
        if (pszStored == nullptr || pszCurrent == nullptr || pfPresent == nullptr || pfMatched == nullptr ||
            pVerdict == nullptr) {
            return KELVO_E_INVALID_ARGUMENT;
        }
        FingerprintReading stored;
        FingerprintReading current;
        if (!ReadFingerprint(WithoutBlanksAround(pszStored), &stored) ||
            !ReadFingerprint(WithoutBlanksAround(pszCurrent), &current)) {
            return KELVO_E_NOT_A_FINGERPRINT;
        }
        if (!SameKey(stored, current)) return KELVO_E_KEY_MISMATCH;
        const FingerprintComparison comparison = CompareFingerprints(stored, current);
        *pfPresent = comparison.present;
        *pfMatched = comparison.matched;
        *pVerdict = static_cast<int>(comparison.verdict);
        return KELVO_OK;
    });
}
