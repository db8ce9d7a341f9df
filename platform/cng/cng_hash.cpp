// The stand-in's CNG keyed hashes over nettle's HMAC-SHA-256: an algorithm
// handle stands for the algorithm alone; each hash holds nettle's whole
// state, keyed as it is made.
#include "platform/cng/cng_hash.h"

#include <nettle/hmac.h>
#include <nettle/sha2.h>

#include <string.h>

#include <atomic>
#include <new>
#include <string_view>

#include "platform/com/platform_call_seam.h"

namespace {

using kelvo_com::AskProvider;
using kelvo_com::HexArg;
using kelvo_com::PlatformStep;
using kelvo_com::PointerArg;
using kelvo_com::StepArgs;
using kelvo_com::TextArg;
using kelvo_com::UnsignedArg;

// A test's provider may watch each call and make it fail (wmi_provider.h);
// its negative answer is the status the call returns. Writing the
// arguments may run out of memory, or fail otherwise, which no C caller
// may see thrown.
template <typename MakeArgs>
NTSTATUS AskAboutStep(PlatformStep step, MakeArgs&& makeArgs) noexcept {
    try {
        const HRESULT answer = AskProvider(step, makeArgs);
        if (!FAILED(answer)) return STATUS_SUCCESS;
        return answer == E_OUTOFMEMORY ? STATUS_NO_MEMORY : static_cast<NTSTATUS>(answer);
    } catch (const std::bad_alloc&) {
        return STATUS_NO_MEMORY;
    } catch (...) {
        return STATUS_INTERNAL_ERROR;
    }
}

// Tags that tell the stand-in's handles apart from anything else a caller
// may pass, as Windows checks its handles' own headers.
constexpr uint32_t kAlgorithmTag = 0x434E4741u;  // "AGNC"
constexpr uint32_t kHashTag = 0x434E4748u;       // "HGNC"
constexpr ULONG kSha256Length = SHA256_DIGEST_SIZE;

struct CngAlgorithm {
    uint32_t tag = kAlgorithmTag;
};

struct CngHash {
    uint32_t tag = kHashTag;
    hmac_sha256_ctx context;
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
    if (AlgorithmOf(hAlgorithm) == nullptr) return STATUS_INVALID_HANDLE;
    if (phHash == nullptr) return STATUS_INVALID_PARAMETER;
    if (pbSecret == nullptr && cbSecret != 0) return STATUS_INVALID_PARAMETER;
    if (pbHashObject != nullptr || cbHashObject != 0 || dwFlags != 0) return STATUS_NOT_SUPPORTED;

    auto* hash = new (std::nothrow) CngHash;
    if (hash == nullptr) return STATUS_NO_MEMORY;
    // nettle reads no key bytes for a length of 0, so an empty key may be
    // null.
    hmac_sha256_set_key(&hash->context, cbSecret, pbSecret);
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
    if (cbInput != 0) hmac_sha256_update(&hash->context, cbInput, pbInput);
    return STATUS_SUCCESS;
}

NTSTATUS WINAPI BCryptFinishHash(BCRYPT_HASH_HANDLE hHash, PUCHAR pbOutput, ULONG cbOutput, ULONG dwFlags) {
    const NTSTATUS answer = AskAboutStep(PlatformStep::BCryptFinishHash,
                                         [&] { return StepArgs{UnsignedArg(cbOutput), HexArg(dwFlags)}; });
    if (!BCRYPT_SUCCESS(answer)) return answer;
    CngHash* hash = HashOf(hHash);
    if (hash == nullptr || hash->finished) return STATUS_INVALID_HANDLE;
    if (pbOutput == nullptr || cbOutput != kSha256Length || dwFlags != 0) return STATUS_INVALID_PARAMETER;
    hash->finished = true;
    hmac_sha256_digest(&hash->context, cbOutput, pbOutput);
    return STATUS_SUCCESS;
}

NTSTATUS WINAPI BCryptDestroyHash(BCRYPT_HASH_HANDLE hHash) {
    // Reported, never failed: a hash given back must go.
    AskAboutStep(PlatformStep::BCryptDestroyHash, [] { return StepArgs{}; });
    CngHash* hash = HashOf(hHash);
    if (hash == nullptr) return STATUS_INVALID_HANDLE;
    // The state holds what the key made of the pads; nothing of it outlives
    // the hash.
    ::explicit_bzero(&hash->context, sizeof hash->context);
    hash->tag = 0;
    delete hash;
    CountHandle(-1);
    return STATUS_SUCCESS;
}

}  // extern "C"

#if defined(KELVO_TEST_SEAM)
long kelvo_com::LiveCngHandleCount() { return g_liveHandles.load(); }
#endif
