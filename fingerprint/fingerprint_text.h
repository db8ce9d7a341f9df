// The fingerprint text of a machine's part values:
//
//   kelvo1;m=<hash>,<hash>;p=<hash>;d=<hash>;s=<hash>;o=<hash>
//
// each present part in the order m, p, d, s, o as ";" + tag + "=" + its
// hashes, the MAC hashes distinct, in byte order, joined by ","; "kelvo1"
// alone when no part is present.
#pragma once

#include <string>

#include "fingerprint/part_hasher.h"
#include "fingerprint/part_values.h"

// The text of the values under the hasher's key, into *pText. kCngSuccess,
// or the status of the CNG call that failed (*pText is then unspecified).
// Throws std::bad_alloc when memory runs out.
NTSTATUS FingerprintText(const CPartHasher& hasher, const FingerprintValues& values, std::string* pText);
