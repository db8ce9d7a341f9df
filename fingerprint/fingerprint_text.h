// The fingerprint text of a machine's part values:
//
//   kelvo2;k=<hash>;f=<flags>;m=<hash>,<hash>;l=<hash>;p=<hash>;d=<hash>;s=<hash>;o=<hash>
//
// the key check first, then the flags where there are any, then each
// present part in the table's order as ";" + tag + "=" + its hashes, the
// hashes of a list distinct, in byte order, joined by ",".
#pragma once

#include <string>

#include "fingerprint/part_hasher.h"
#include "fingerprint/part_values.h"

// The text of the values under the hasher's key, into *pText. kCngSuccess,
// or the status of the CNG call that failed (*pText is then unspecified).
// Throws std::bad_alloc when memory runs out.
NTSTATUS FingerprintText(const CPartHasher& hasher, const FingerprintValues& values, std::string* pText);
