#include "fingerprint/fingerprint_comparison.h"

namespace {

// Whether two hash lists (rising, of fixed-width hashes) share a hash: one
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

bool SameKey(const FingerprintReading& stored, const FingerprintReading& current) {
    return stored.hashes[kPartKeyCheck] == current.hashes[kPartKeyCheck];
}

FingerprintComparison CompareFingerprints(const FingerprintReading& stored, const FingerprintReading& current) {
    FingerprintComparison comparison;
    const bool inContainer = stored.inContainer || current.inContainer;
    bool systemDiffers = false;
    for (int nPart = 0; nPart < kPartCount; ++nPart) {
        const FingerprintPart& part = kFingerprintParts[nPart];
        if (part.weight == PartWeight::None || !stored.Has(nPart) || !current.Has(nPart)) continue;
        comparison.present |= part.bit;
        const bool bMatches = part.manyValues ? ShareAHash(stored.hashes[nPart], current.hashes[nPart])
                                              : stored.hashes[nPart] == current.hashes[nPart];
        if (!bMatches) {
            if (nPart == kPartSystem) systemDiffers = true;
            continue;
        }
        comparison.matched |= part.bit;
        const bool identifying = part.weight == PartWeight::Identifying && !(nPart == kPartOs && inContainer);
        ++(identifying ? comparison.nIdentifying : comparison.nConfirming);
    }

    const auto decide = [&comparison](Verdict verdict, VerdictRule rule) {
        comparison.verdict = verdict;
        comparison.rule = rule;
        return comparison;
    };
    if (systemDiffers) return decide(Verdict::Other, VerdictRule::SystemDiffers);
    if (comparison.nIdentifying >= 2) {
        if (!stored.inUserNamespace && !current.inUserNamespace) {
            return decide(Verdict::Same, VerdictRule::IdentifyingMatch);
        }
        return decide(Verdict::Unsure, VerdictRule::UserNamespace);
    }
    if (comparison.nIdentifying == 1) return decide(Verdict::Unsure, VerdictRule::OneIdentifying);
    if (comparison.nConfirming >= 2) return decide(Verdict::Unsure, VerdictRule::ConfirmingMatch);
    return decide(Verdict::Other, VerdictRule::TooLittleMatches);
}
