#include "platform/cng/libcrypto_errors.h"

#include <openssl/err.h>

#include <cerrno>
#include <cstdlib>

namespace kelvo_com {

namespace {

// Whether the process can have a little memory now: libcrypto fails some of
// its allocations without a word (as its provider loads, as HMAC's last step
// copies SHA-256's state), and then this is how a failure it did not explain
// is told from an algorithm it has not. The pointer goes through a volatile
// so that the compiler keeps the allocation.
bool MemoryAtHand() noexcept {
    constexpr std::size_t kProbeBytes = 1024;
    void* volatile probe = std::malloc(kProbeBytes);
    const bool had = probe != nullptr;
    std::free(probe);
    return had;
}

}  // namespace

LibcryptoErrorScope::LibcryptoErrorScope() noexcept : m_queueWasEmpty(ERR_peek_error() == 0) {
    // A mark on the caller's last error, so that only the scope's own go at
    // its end; an empty queue takes no mark, and then all of it is the
    // scope's.
    ERR_set_mark();
}

LibcryptoErrorScope::~LibcryptoErrorScope() { ERR_pop_to_mark(); }

bool LibcryptoErrorScope::MemoryRanOut() noexcept {
    bool memory = false;
    if (m_queueWasEmpty) {
        // Every error in the queue is the scope's: each is read from the
        // oldest on, and taken off as it is read.
        for (unsigned long error; (error = ERR_get_error()) != 0;) {
            // libcrypto's own allocations, or a system call that found no
            // memory (as in reading its configuration).
            const int reason = ERR_GET_REASON(error);
            if (ERR_SYSTEM_ERROR(error) ? reason == ENOMEM : reason == ERR_R_MALLOC_FAILURE) memory = true;
        }
    }
    return memory || !MemoryAtHand();
}

}  // namespace kelvo_com
