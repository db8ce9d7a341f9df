// Whether two fingerprints are of one machine: the parts both have, those of
// them that match, and the verdict of the rule.
//
// A part matches when its hashes are equal; the MAC part when the two lists
// share a hash. The verdict is "the same machine" when
//   - at least two identifying parts (MAC, disk, system, OS) match; or
//   - exactly one identifying part is present in both, it matches, and the
//     processor part is present in both and matches.
#pragma once

#include "fingerprint/fingerprint_reading.h"

struct FingerprintComparison {
    unsigned present = 0;  // the bits of the parts both texts have
    unsigned matched = 0;  // those among them that match
    bool sameMachine = false;
};

// The rule on its own: the verdict for these masks.
bool IsSameMachine(unsigned present, unsigned matched);

FingerprintComparison CompareFingerprints(const FingerprintReading& stored, const FingerprintReading& current);
