// A fingerprint text read back: which parts it has, each part's hashes, and
// its flags. Only a text in the one form FingerprintText writes is read:
//   - it starts with "kelvo2;k=" and the key check's hash;
//   - then, where there are any, ";f=" and the flags: "c", "u" or "cu";
//   - then each part as ";" + a known tag + "=" + its hashes, the tags in the
//     order m, l, p, d, s, o, each at most once;
//   - a hash is 22 characters of unpadded Base64url, as 16 bytes give them
//     (the last character one of "AQgw");
//   - the MAC parts list one or more hashes, in strictly rising byte order,
//     joined by ","; every other part has exactly one.
// Anything else (another version, an unknown or repeated tag, an empty list,
// a separator at the end, blanks, a byte after the text's end) is not a
// fingerprint.
#pragma once

#include <string_view>

#include "fingerprint/fingerprint_parts.h"

struct FingerprintReading {
    std::string_view hashes[kPartCount];  // each part's list as written; empty where absent
    bool inContainer = false;             // flag c
    bool inUserNamespace = false;         // flag u

    bool Has(int nPart) const { return !hashes[nPart].empty(); }
};

// Reads the text; false when it is not a fingerprint (*pReading is then
// unspecified). Reads nothing past the text and allocates nothing.
bool ReadFingerprint(std::string_view text, FingerprintReading* pReading);
