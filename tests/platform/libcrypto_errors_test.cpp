// libcrypto's error queue around a call of the stand-in's CNG: which errors
// tell memory that ran out, and that the thread keeps its own errors and
// none of the call's.
#include <gtest/gtest.h>
#include <openssl/err.h>

#include <cerrno>
#include <functional>

#include "platform/cng/libcrypto_errors.h"

namespace {

using kelvo_com::LibcryptoErrorScope;

// An error of the host's own, to tell from any the scope leaves.
void RaiseHostError() { ERR_raise(ERR_LIB_USER, ERR_R_PASSED_INVALID_ARGUMENT); }

// With memory to spare, as here, only libcrypto's report tells memory; the
// fresh-process memory test takes the cases where allocations fail.
TEST(LibcryptoErrorScopeTest, WithMemoryToSpareTellsMemoryFromWhatLibcryptoReported) {
    struct Case {
        const char* name;
        bool hostErrorFirst;            // the thread came with an error of its own
        std::function<void()> inScope;  // what libcrypto reports in the scope
        bool memory;
    };
    const Case kCases[] = {
        {"an allocation that failed", false, [] { ERR_raise(ERR_LIB_CRYPTO, ERR_R_MALLOC_FAILURE); }, true},
        {"a failed allocation under the fetch's failure", false,
         [] {
             ERR_raise(ERR_LIB_CRYPTO, ERR_R_MALLOC_FAILURE);
             ERR_raise(ERR_LIB_EVP, ERR_R_FETCH_FAILED);
         },
         true},
        {"a system call that found no memory", false, [] { ERR_raise(ERR_LIB_SYS, ENOMEM); }, true},
        {"an algorithm it has not", false, [] { ERR_raise(ERR_LIB_EVP, ERR_R_UNSUPPORTED); }, false},
        {"a set-up that failed without saying why", false,
         [] {
             ERR_raise(ERR_LIB_CRYPTO, ERR_R_INIT_FAIL);
             ERR_raise(ERR_LIB_EVP, ERR_R_UNSUPPORTED);
         },
         false},
        {"another system error", false, [] { ERR_raise(ERR_LIB_SYS, EACCES); }, false},
        {"no error at all", false, [] {}, false},
        // Read from the oldest, the queue would start at the host's errors.
        {"an allocation that failed, behind the host's error", true,
         [] { ERR_raise(ERR_LIB_CRYPTO, ERR_R_MALLOC_FAILURE); }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ERR_clear_error();
        if (c.hostErrorFirst) RaiseHostError();
        const unsigned long hostError = ERR_peek_last_error();
        {
            LibcryptoErrorScope errors;
            c.inScope();
            EXPECT_EQ(c.memory, errors.MemoryRanOut());
        }
        // The host's error, alone; none of the scope's.
        EXPECT_EQ(hostError, ERR_peek_error());
        EXPECT_EQ(hostError, ERR_peek_last_error());
        ERR_clear_error();
    }
}

// Errors the scope has not read go as it ends, and the host's stay.
TEST(LibcryptoErrorScopeTest, TakesItsUnreadErrorsAwayAndLeavesTheHosts) {
    for (bool hostErrorFirst : {false, true}) {
        SCOPED_TRACE(hostErrorFirst ? "after the host's error" : "on an empty queue");
        ERR_clear_error();
        if (hostErrorFirst) RaiseHostError();
        const unsigned long hostError = ERR_peek_last_error();
        {
            const LibcryptoErrorScope errors;
            ERR_raise(ERR_LIB_EVP, ERR_R_UNSUPPORTED);
            ERR_raise(ERR_LIB_CRYPTO, ERR_R_MALLOC_FAILURE);
        }
        EXPECT_EQ(hostError, ERR_peek_error());
        EXPECT_EQ(hostError, ERR_peek_last_error());
        ERR_clear_error();
    }
}

}  // namespace
