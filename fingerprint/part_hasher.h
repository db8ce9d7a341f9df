// CPartHasher: the hash of one value of a part, under the host's key. The
// first 16 bytes of HMAC-SHA-256 over the part's tag, one zero byte and the
// value, in unpadded Base64url, computed by the platform's CNG.
#pragma once

#include <cstddef>
#include <string_view>

#include "fingerprint/fingerprint_parts.h"
#include "platform/platform_handles.h"

class CPartHasher {
public:
    CPartHasher() = default;

    CPartHasher(const CPartHasher&) = delete;
    CPartHasher& operator=(const CPartHasher&) = delete;

    // Opens HMAC-SHA-256 and keeps the key's address: the key must stay as it
    // is while the hasher hashes. kCngSuccess, or the status of the CNG
    // call that failed.
    NTSTATUS Open(const void* pKey, size_t cbKey);

    // Writes the kPartHashLength characters of the value's hash to pszHash
    // (no terminating zero). kCngSuccess, or the status of the CNG call
    // that failed.
    NTSTATUS Hash(char tag, std::string_view value, char* pszHash) const;

private:
    ScopedAlgorithmProvider m_algorithm;
    const void* m_pKey = nullptr;
    size_t m_cbKey = 0;
};
