/*
 * Computes keyed hashes of single values through CNG: Open must succeed before Hash, which starts
 * a fresh HMAC for each value from the algorithm handle and the key address that Open kept.
 */
#include "fingerprint/part_hasher.h"

#include "encoding/base64url.h"

namespace {

constexpr ULONG kSha256Bytes = 32;

// CNG takes its inputs through PUCHAR, and reads them only.
PUCHAR InputBytes(const void* p) { return static_cast<PUCHAR>(const_cast<void*>(p)); }

}  // namespace

NTSTATUS CPartHasher::Open(const void* pKey, size_t cbKey) {
    m_pKey = pKey;
    m_cbKey = cbKey;
    return BCryptOpenAlgorithmProvider(m_algorithm.Receive(), BCRYPT_SHA256_ALGORITHM, nullptr,
                                       BCRYPT_ALG_HANDLE_HMAC_FLAG);
}

NTSTATUS CPartHasher::Hash(char tag, std::string_view value, char* pszHash) const {
    // CNG counts its inputs in ULONG; no value the machine gives comes near.
    if ((static_cast<unsigned long long>(value.size()) >> 32) != 0) return kCngInvalidParameter;
    ScopedHash hash;
    NTSTATUS status = BCryptCreateHash(m_algorithm.Get(), hash.Receive(), nullptr, 0, InputBytes(m_pKey),
                                       static_cast<ULONG>(m_cbKey), 0);
    if (!BCRYPT_SUCCESS(status)) return status;
    // The tag keeps equal values of different parts from sharing a hash. For tag 'm' and value
    // "AB" the input is the four bytes m, 0, A, B.
    const char prefix[2] = {tag, '\0'};
    status = BCryptHashData(hash.Get(), InputBytes(prefix), sizeof prefix, 0);
    if (!BCRYPT_SUCCESS(status)) return status;
    if (!value.empty()) {
        status = BCryptHashData(hash.Get(), InputBytes(value.data()), static_cast<ULONG>(value.size()), 0);
        if (!BCRYPT_SUCCESS(status)) return status;
    }
    unsigned char digest[kSha256Bytes];
    status = BCryptFinishHash(hash.Get(), digest, sizeof digest, 0);
    if (!BCRYPT_SUCCESS(status)) return status;
    static_assert(Base64UrlLength(kPartHashBytes) == kPartHashLength, "16 bytes take 22 characters");
    // Only the first 16 of the 32 digest bytes are encoded: five groups of three give 20
    // characters and the last byte gives 2, hence 22.
    Base64UrlEncode(digest, kPartHashBytes, pszHash);
    return kCngSuccess;
}
