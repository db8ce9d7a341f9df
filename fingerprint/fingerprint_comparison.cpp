/*
 * Compares two fingerprints part by part into bit masks, leaving out a part that either side
 * lacks, and lets IsSameMachine decide from the masks alone.
 */
#include "fingerprint/fingerprint_comparison.h"

namespace {

int CountBits(unsigned bits) {
    int n = 0;
    // Each step clears the lowest set bit, so the loop runs once per set bit: 20 becomes 16, then
    // 0, which gives 2.
    for (; bits != 0; bits &= bits - 1) ++n;
    return n;
}

// Whether two MAC lists (rising, of fixed-width hashes) share a hash: one
// walk through both, as in a merge.
bool ShareAHash(std::string_view a, std::string_view b) {
    constexpr size_t kStride = kPartHashLength + 1;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Stepping past the smaller hash loses no match, because the hashes still to come in the
        // other list are greater still. The stride of 23 covers a hash and its comma.
        const int nOrder = a.compare(i, kPartHashLength, b, j, kPartHashLength);
        if (nOrder == 0) return true;
        if (nOrder < 0) {
            i += kStride;
        } else {
            j += kStride;
        }
    }
    return false;
}

}  // namespace

bool IsSameMachine(unsigned present, unsigned matched) {
    constexpr unsigned kIdentifying = IdentifyingPartBits();
    constexpr unsigned kProcessor = kFingerprintParts[kPartProcessor].bit;
    matched &= present;
    const int nMatchedIdentifying = CountBits(matched & kIdentifying);
    if (nMatchedIdentifying >= 2) return true;
    // With MAC and processor present and matching (both masks 3) this is true. If the disk is
    // present too but differs (present 7, matched 3), two identifying parts are present and it is
    // false.
    return CountBits(present & kIdentifying) == 1 && nMatchedIdentifying == 1 && (matched & kProcessor) != 0;
}

FingerprintComparison CompareFingerprints(const FingerprintReading& stored, const FingerprintReading& current) {
    FingerprintComparison comparison;
    comparison.present = stored.present & current.present;
    for (int nPart = 0; nPart < kPartCount; ++nPart) {
        const unsigned bit = kFingerprintParts[nPart].bit;
        if ((comparison.present & bit) == 0) continue;
        const bool bMatches = nPart == kPartMac ? ShareAHash(stored.hashes[nPart], current.hashes[nPart])
                                                : stored.hashes[nPart] == current.hashes[nPart];
        if (bMatches) comparison.matched |= bit;
    }
    comparison.sameMachine = IsSameMachine(comparison.present, comparison.matched);
    return comparison;
}
