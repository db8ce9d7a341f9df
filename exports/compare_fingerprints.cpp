// KelvoCompareFingerprints: which parts of two fingerprint texts match, and
// the verdict of the rule. Touches no COM and allocates nothing.
#include <cstring>
#include <string_view>

#include "exports/export_edge.h"
#include "exports/kelvo.h"
#include "fingerprint/fingerprint_comparison.h"

static_assert(KELVO_PART_MAC == kFingerprintParts[kPartMac].bit &&
                  KELVO_PART_PROCESSOR == kFingerprintParts[kPartProcessor].bit &&
                  KELVO_PART_DISK == kFingerprintParts[kPartDisk].bit &&
                  KELVO_PART_SYSTEM == kFingerprintParts[kPartSystem].bit &&
                  KELVO_PART_OS == kFingerprintParts[kPartOs].bit,
              "kelvo.h's part bits are the fingerprint's");

int KELVO_CALL KelvoCompareFingerprints(const char* pszStored, const char* pszCurrent, unsigned* pfPresent,
                                        unsigned* pfMatched, int* pbSameMachine) {
    return RunResultExport([&]() -> int {
        if (pszStored == nullptr || pszCurrent == nullptr || pfPresent == nullptr || pfMatched == nullptr ||
            pbSameMachine == nullptr) {
            return KELVO_E_INVALID_ARGUMENT;
        }
        FingerprintReading stored;
        FingerprintReading current;
        if (!ReadFingerprint(std::string_view(pszStored, std::strlen(pszStored)), &stored) ||
            !ReadFingerprint(std::string_view(pszCurrent, std::strlen(pszCurrent)), &current)) {
            return KELVO_E_INVALID_ARGUMENT;
        }
        const FingerprintComparison comparison = CompareFingerprints(stored, current);
        *pfPresent = comparison.present;
        *pfMatched = comparison.matched;
        *pbSameMachine = comparison.sameMachine ? 1 : 0;
        return KELVO_OK;
    });
}
