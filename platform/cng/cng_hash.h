// CNG's keyed hashes for the Linux build: the BCrypt calls the library makes,
// with Windows' names and signatures, carried out by nettle's HMAC-SHA-256,
// which keeps its whole state in the hash object, allocates nothing and
// needs no set-up of its own.
//
// What the stand-in serves, and what it refuses:
//   - algorithms: BCRYPT_SHA256_ALGORITHM, opened with
//     BCRYPT_ALG_HANDLE_HMAC_FLAG, from the default implementation (a null
//     pszImplementation); any other name gives STATUS_NOT_FOUND, a provider
//     opened without the HMAC flag STATUS_NOT_SUPPORTED, other flags
//     STATUS_INVALID_PARAMETER;
//   - hash objects live in memory of the stand-in's own: pbHashObject must be
//     null and cbHashObject 0 (else STATUS_NOT_SUPPORTED), and no flag is
//     taken (BCRYPT_HASH_REUSABLE_FLAG included: STATUS_NOT_SUPPORTED);
//   - a key (pbSecret) of any length, null only with a length of 0;
//   - BCryptFinishHash writes exactly the digest (32 bytes): any other
//     cbOutput gives STATUS_INVALID_PARAMETER, and after it the hash only
//     takes BCryptDestroyHash (other calls give STATUS_INVALID_HANDLE).
// A handle that is null or not one of the stand-in's gives
// STATUS_INVALID_HANDLE. The only allocations are the handles themselves:
// one that fails gives STATUS_NO_MEMORY, and nothing else can fail once the
// arguments are right. Each handle may be used from one thread at a time;
// different handles from any.
#pragma once

#include "platform/com/com_types.h"

typedef LONG NTSTATUS;
typedef unsigned char UCHAR;
typedef UCHAR* PUCHAR;
typedef void* PVOID;
typedef PVOID BCRYPT_HANDLE;
typedef PVOID BCRYPT_ALG_HANDLE;
typedef PVOID BCRYPT_HASH_HANDLE;

#define BCRYPT_SUCCESS(Status) (static_cast<NTSTATUS>(Status) >= 0)

constexpr NTSTATUS KelvoNtStatus(uint32_t code) { return static_cast<NTSTATUS>(code); }

#define STATUS_SUCCESS KelvoNtStatus(0x00000000u)
#define STATUS_INVALID_HANDLE KelvoNtStatus(0xC0000008u)
#define STATUS_INVALID_PARAMETER KelvoNtStatus(0xC000000Du)
#define STATUS_NO_MEMORY KelvoNtStatus(0xC0000017u)
#define STATUS_NOT_SUPPORTED KelvoNtStatus(0xC00000BBu)
#define STATUS_NOT_FOUND KelvoNtStatus(0xC0000225u)
#define STATUS_INTERNAL_ERROR KelvoNtStatus(0xC00000E5u)

#define BCRYPT_SHA256_ALGORITHM u"SHA256"
#define BCRYPT_ALG_HANDLE_HMAC_FLAG 0x00000008u
#define BCRYPT_HASH_REUSABLE_FLAG 0x00000020u

extern "C" {

KELVO_COM_API NTSTATUS WINAPI BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* phAlgorithm, LPCWSTR pszAlgId,
                                                          LPCWSTR pszImplementation, ULONG dwFlags)
    KELVO_COM_NAME(BCryptOpenAlgorithmProvider);
KELVO_COM_API NTSTATUS WINAPI BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE hAlgorithm, ULONG dwFlags)
    KELVO_COM_NAME(BCryptCloseAlgorithmProvider);

KELVO_COM_API NTSTATUS WINAPI BCryptCreateHash(BCRYPT_ALG_HANDLE hAlgorithm, BCRYPT_HASH_HANDLE* phHash,
                                               PUCHAR pbHashObject, ULONG cbHashObject, PUCHAR pbSecret, ULONG cbSecret,
                                               ULONG dwFlags) KELVO_COM_NAME(BCryptCreateHash);
KELVO_COM_API NTSTATUS WINAPI BCryptHashData(BCRYPT_HASH_HANDLE hHash, PUCHAR pbInput, ULONG cbInput, ULONG dwFlags)
    KELVO_COM_NAME(BCryptHashData);
KELVO_COM_API NTSTATUS WINAPI BCryptFinishHash(BCRYPT_HASH_HANDLE hHash, PUCHAR pbOutput, ULONG cbOutput, ULONG dwFlags)
    KELVO_COM_NAME(BCryptFinishHash);
KELVO_COM_API NTSTATUS WINAPI BCryptDestroyHash(BCRYPT_HASH_HANDLE hHash) KELVO_COM_NAME(BCryptDestroyHash);

}  // extern "C"

#if defined(KELVO_TEST_SEAM)
namespace kelvo_com {
// Algorithm and hash handles alive right now, for leak checks (the test
// build only, as the rest of the seam in wmi_provider.h).
KELVO_COM_API long LiveCngHandleCount();
}  // namespace kelvo_com
#endif
