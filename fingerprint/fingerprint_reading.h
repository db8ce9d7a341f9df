// A fingerprint text read back: which parts it has, and each part's hashes.
// Only a text in the one form FingerprintText writes is read:
//   - it starts with "kelvo1", followed by nothing or by ";";
//   - each part is ";" + a known tag + "=" + its hashes, the tags in the
//     order m, p, d, s, o, each at most once;
//   - a hash is 22 characters of unpadded Base64url, as 16 bytes give them
//     (the last character one of "AQgw");
//   - the MAC part lists one or more hashes, in strictly rising byte order,
//     joined by ","; every other part has exactly one.
// Anything else (another version, an unknown or repeated tag, an empty list,
// a separator at the end, spaces, a byte after the text's end) is not a
// fingerprint.
#pragma once

#include <string_view>

#include "fingerprint/fingerprint_parts.h"

struct FingerprintReading {
    unsigned present = 0;                 // the bits of the parts the text has
    std::string_view hashes[kPartCount];  // each part's list, as written
};

// Reads the text; false when it is not a fingerprint (*pReading is then
// unspecified). Reads nothing past the text and allocates nothing.
bool ReadFingerprint(std::string_view text, FingerprintReading* pReading);
