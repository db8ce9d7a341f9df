// Whether two fingerprints of one key are of one machine: the parts both
// have, those of them that match, and the verdict of the rule.
//
// A part matches when its hashes are equal; a MAC part when the two lists
// share a hash. The OS part identifies a machine, except where either text
// has the flag c: a container's OS id is its image's, shared by every
// container of it, and there it only confirms. The verdict is
//   - another machine when both have the system UUID and it differs: a
//     different mainboard, or a clone given a new UUID;
//   - otherwise the same machine when at least two identifying parts match
//     and neither text has the flag u (in a user namespace every part could
//     have been chosen by its user);
//   - otherwise unsure when at least one identifying part matches, or at
//     least two confirming parts do: to be confirmed another way;
//   - otherwise another machine.
#pragma once

#include "fingerprint/fingerprint_reading.h"

enum class Verdict { Other = 0, Same = 1, Unsure = 2 };

// Which of the rule's steps gave the verdict.
enum class VerdictRule {
    SystemDiffers,       // other: the system UUIDs differ
    IdentifyingMatch,    // same: two identifying parts or more match
    UserNamespace,       // unsure: as many matched, but a text has u
    OneIdentifying,      // unsure: one identifying part matches
    ConfirmingMatch,     // unsure: two confirming parts or more match
    TooLittleMatches,    // other: neither
};

struct FingerprintComparison {
    unsigned present = 0;  // the KELVO_PART_ bits of the parts both texts have
    unsigned matched = 0;  // those among them that match
    int nIdentifying = 0;  // identifying parts that match
    int nConfirming = 0;   // confirming ones
    Verdict verdict = Verdict::Other;
    VerdictRule rule = VerdictRule::TooLittleMatches;
};

// Whether the two were made under one key: their key checks are equal.
bool SameKey(const FingerprintReading& stored, const FingerprintReading& current);

// The comparison of two texts of one key.
FingerprintComparison CompareFingerprints(const FingerprintReading& stored, const FingerprintReading& current);
