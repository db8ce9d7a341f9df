// The stand-in's CNG keyed hashes over OpenSSL's EVP_MAC: an algorithm
// handle holds an HMAC context with its digest set and no key; each hash is
// a copy of it, keyed.
#include "platform/cng/cng_hash.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <atomic>
#include <new>
#include <string_view>

#include "platform/cng/libcrypto_errors.h"
#include "platform/com/platform_call_seam.h"

namespace {

using kelvo_com::AskProvider;
using kelvo_com::HexArg;
using kelvo_com::LibcryptoErrorScope;
using kelvo_com::PlatformStep;
using kelvo_com::PointerArg;
using kelvo_com::StepArgs;
using kelvo_com::TextArg;
using kelvo_com::UnsignedArg;

// A test's provider may watch each call and make it fail (wmi_provider.h);
// its negative answer is the status the call returns. Writing the
// arguments may run out of memory, which no C caller may see thrown.
template <typename MakeArgs>
NTSTATUS AskAboutStep(PlatformStep step, MakeArgs&& makeArgs) noexcept {
    try {
        const HRESULT answer = AskProvider(step, makeArgs);
        if (!FAILED(answer)) return STATUS_SUCCESS;
        return answer == E_OUTOFMEMORY ? STATUS_NO_MEMORY : static_cast<NTSTATUS>(answer);
    } catch (const std::bad_alloc&) {
        return STATUS_NO_MEMORY;
    }
}

// Tags that tell the stand-in's handles apart from anything else a caller
// may pass, as Windows checks its handles' own headers.
constexpr uint32_t kAlgorithmTag = 0x434E4741u;  // "AGNC"
constexpr uint32_t kHashTag = 0x434E4748u;       // "HGNC"
constexpr ULONG kSha256Length = 32;

struct CngAlgorithm {
    uint32_t tag = kAlgorithmTag;
    EVP_MAC_CTX* unkeyed = nullptr;  // HMAC with SHA-256 as its digest
};

struct CngHash {
    uint32_t tag = kHashTag;
    EVP_MAC_CTX* context = nullptr;
    bool finished = false;
};

#if defined(KELVO_TEST_SEAM)
std::atomic<long> g_liveHandles{0};
void CountHandle(long delta) { g_liveHandles.fetch_add(delta); }
#else
void CountHandle(long) {}
#endif

CngAlgorithm* AlgorithmOf(BCRYPT_ALG_HANDLE handle) {
    auto* algorithm = static_cast<CngAlgorithm*>(handle);
    return algorithm != nullptr && algorithm->tag == kAlgorithmTag ? algorithm : nullptr;
}

CngHash* HashOf(BCRYPT_HASH_HANDLE handle) {
    auto* hash = static_cast<CngHash*>(handle);
    return hash != nullptr && hash->tag == kHashTag ? hash : nullptr;
}

// An unkeyed HMAC-SHA-256 context; null when libcrypto cannot give one.
EVP_MAC_CTX* NewHmacSha256(NTSTATUS* pStatus) {
    LibcryptoErrorScope errors;
    // libcrypto makes its default library context once, at its first use.
    // When memory runs out there, the fetch below would take the context it
    // failed to make, without its locks, and crash; asked first, libcrypto
    // says it has none (and keeps saying so in this process).
    if (OSSL_LIB_CTX_get0_global_default() == nullptr) {
        *pStatus = STATUS_NO_MEMORY;
        return nullptr;
    }
    // A fetch (of HMAC here, of SHA-256 as the digest is set) fails alike
    // for an algorithm libcrypto has not and for memory that ran out as it
    // loaded its provider; only the errors it reported on the way tell
    // the two apart.
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, OSSL_MAC_NAME_HMAC, nullptr);
    if (mac == nullptr) {
        *pStatus = errors.MemoryRanOut() ? STATUS_NO_MEMORY : STATUS_NOT_FOUND;
        return nullptr;
    }
    EVP_MAC_CTX* context = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);  // the context keeps its own reference
    if (context == nullptr) {
        *pStatus = STATUS_NO_MEMORY;
        return nullptr;
    }
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                 OSSL_PARAM_construct_end()};
    if (EVP_MAC_CTX_set_params(context, params) != 1) {
        EVP_MAC_CTX_free(context);
        *pStatus = errors.MemoryRanOut() ? STATUS_NO_MEMORY : STATUS_NOT_FOUND;
        return nullptr;
    }
    *pStatus = STATUS_SUCCESS;
    return context;
}

}  // namespace

extern "C" {

NTSTATUS WINAPI BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* phAlgorithm, LPCWSTR pszAlgId, LPCWSTR pszImplementation,
                                            ULONG dwFlags) {
    if (phAlgorithm != nullptr) *phAlgorithm = nullptr;
    const NTSTATUS answer = AskAboutStep(PlatformStep::BCryptOpenAlgorithmProvider, [&] {
        return StepArgs{TextArg(pszAlgId), TextArg(pszImplementation), HexArg(dwFlags)};
    });
    if (!BCRYPT_SUCCESS(answer)) return answer;
    if (phAlgorithm == nullptr || pszAlgId == nullptr) return STATUS_INVALID_PARAMETER;
    if ((dwFlags & ~BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0) return STATUS_INVALID_PARAMETER;
    if (std::u16string_view(pszAlgId) != BCRYPT_SHA256_ALGORITHM || pszImplementation != nullptr) {
        return STATUS_NOT_FOUND;
    }
    if ((dwFlags & BCRYPT_ALG_HANDLE_HMAC_FLAG) == 0) return STATUS_NOT_SUPPORTED;

    auto* algorithm = new (std::nothrow) CngAlgorithm;
    if (algorithm == nullptr) return STATUS_NO_MEMORY;
    NTSTATUS status;
    algorithm->unkeyed = NewHmacSha256(&status);
    if (algorithm->unkeyed == nullptr) {
        delete algorithm;
        return status;
    }
    *phAlgorithm = algorithm;
    CountHandle(1);
    return STATUS_SUCCESS;
}

NTSTATUS WINAPI BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE hAlgorithm, ULONG dwFlags) {
    // Reported, never failed: a handle given back must go.
    AskAboutStep(PlatformStep::BCryptCloseAlgorithmProvider, [&] { return StepArgs{HexArg(dwFlags)}; });
    CngAlgorithm* algorithm = AlgorithmOf(hAlgorithm);
    if (algorithm == nullptr) return STATUS_INVALID_HANDLE;
    if (dwFlags != 0) return STATUS_INVALID_PARAMETER;
    EVP_MAC_CTX_free(algorithm->unkeyed);
    algorithm->tag = 0;
    delete algorithm;
    CountHandle(-1);
    return STATUS_SUCCESS;
}

NTSTATUS WINAPI BCryptCreateHash(BCRYPT_ALG_HANDLE hAlgorithm, BCRYPT_HASH_HANDLE* phHash, PUCHAR pbHashObject,
                                 ULONG cbHashObject, PUCHAR pbSecret, ULONG cbSecret, ULONG dwFlags) {
    if (phHash != nullptr) *phHash = nullptr;
    const NTSTATUS answer = AskAboutStep(PlatformStep::BCryptCreateHash, [&] {
        return StepArgs{PointerArg(pbHashObject), UnsignedArg(cbHashObject), UnsignedArg(cbSecret), HexArg(dwFlags)};
    });
    if (!BCRYPT_SUCCESS(answer)) return answer;
    CngAlgorithm* algorithm = AlgorithmOf(hAlgorithm);
    if (algorithm == nullptr) return STATUS_INVALID_HANDLE;
    if (phHash == nullptr) return STATUS_INVALID_PARAMETER;
    if (pbSecret == nullptr && cbSecret != 0) return STATUS_INVALID_PARAMETER;
    if (pbHashObject != nullptr || cbHashObject != 0 || dwFlags != 0) return STATUS_NOT_SUPPORTED;

    auto* hash = new (std::nothrow) CngHash;
    if (hash == nullptr) return STATUS_NO_MEMORY;
    const LibcryptoErrorScope errors;
    hash->context = EVP_MAC_CTX_dup(algorithm->unkeyed);
    // libcrypto takes a null key as "keep the key set before", so an empty
    // key is passed as an empty array.
    static const unsigned char kNoKey[1] = {0};
    if (hash->context == nullptr ||
        EVP_MAC_init(hash->context, pbSecret != nullptr ? pbSecret : kNoKey, cbSecret, nullptr) != 1) {
        EVP_MAC_CTX_free(hash->context);
        delete hash;
        return STATUS_NO_MEMORY;
    }
    *phHash = hash;
    CountHandle(1);
    return STATUS_SUCCESS;
}

NTSTATUS WINAPI BCryptHashData(BCRYPT_HASH_HANDLE hHash, PUCHAR pbInput, ULONG cbInput, ULONG dwFlags) {
    const NTSTATUS answer = AskAboutStep(PlatformStep::BCryptHashData,
                                         [&] { return StepArgs{UnsignedArg(cbInput), HexArg(dwFlags)}; });
    if (!BCRYPT_SUCCESS(answer)) return answer;
    CngHash* hash = HashOf(hHash);
    if (hash == nullptr || hash->finished) return STATUS_INVALID_HANDLE;
    if ((pbInput == nullptr && cbInput != 0) || dwFlags != 0) return STATUS_INVALID_PARAMETER;
    if (cbInput == 0) return STATUS_SUCCESS;
    LibcryptoErrorScope errors;
    if (EVP_MAC_update(hash->context, pbInput, cbInput) == 1) return STATUS_SUCCESS;
    return errors.MemoryRanOut() ? STATUS_NO_MEMORY : STATUS_INTERNAL_ERROR;
}

NTSTATUS WINAPI BCryptFinishHash(BCRYPT_HASH_HANDLE hHash, PUCHAR pbOutput, ULONG cbOutput, ULONG dwFlags) {
    const NTSTATUS answer = AskAboutStep(PlatformStep::BCryptFinishHash,
                                         [&] { return StepArgs{UnsignedArg(cbOutput), HexArg(dwFlags)}; });
    if (!BCRYPT_SUCCESS(answer)) return answer;
    CngHash* hash = HashOf(hHash);
    if (hash == nullptr || hash->finished) return STATUS_INVALID_HANDLE;
    if (pbOutput == nullptr || cbOutput != kSha256Length || dwFlags != 0) return STATUS_INVALID_PARAMETER;
    size_t nWritten = 0;
    hash->finished = true;
    // HMAC's final step copies the digest's context, and libcrypto's
    // SHA-256 reports a copy that found no memory only as a copy that
    // failed; that failure stays STATUS_INTERNAL_ERROR.
    LibcryptoErrorScope errors;
    if (EVP_MAC_final(hash->context, pbOutput, &nWritten, cbOutput) != 1) {
        return errors.MemoryRanOut() ? STATUS_NO_MEMORY : STATUS_INTERNAL_ERROR;
    }
    if (nWritten != kSha256Length) return STATUS_INTERNAL_ERROR;
    return STATUS_SUCCESS;
}

NTSTATUS WINAPI BCryptDestroyHash(BCRYPT_HASH_HANDLE hHash) {
    // Reported, never failed: a hash given back must go.
    AskAboutStep(PlatformStep::BCryptDestroyHash, [] { return StepArgs{}; });
    CngHash* hash = HashOf(hHash);
    if (hash == nullptr) return STATUS_INVALID_HANDLE;
    EVP_MAC_CTX_free(hash->context);
    hash->tag = 0;
    delete hash;
    CountHandle(-1);
    return STATUS_SUCCESS;
}

}  // extern "C"

#if defined(KELVO_TEST_SEAM)
long kelvo_com::LiveCngHandleCount() { return g_liveHandles.load(); }
#endif
