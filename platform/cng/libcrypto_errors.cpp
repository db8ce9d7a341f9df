#include "platform/cng/libcrypto_errors.h"

#include <openssl/err.h>

#include <cerrno>

namespace kelvo_com {

LibcryptoErrorScope::LibcryptoErrorScope() noexcept : m_queueWasEmpty(ERR_peek_error() == 0) {
    // A mark on the caller's last error, so that only the scope's own go at
    // its end; an empty queue takes no mark, and then all of it is the
    // scope's.
    ERR_set_mark();
}

LibcryptoErrorScope::~LibcryptoErrorScope() { ERR_pop_to_mark(); }

bool LibcryptoErrorScope::MemoryRanOut() noexcept {
    if (!m_queueWasEmpty) return false;
    // Every error in the queue is the scope's: each is read from the oldest
    // on, and taken off as it is read.
    bool memory = false;
    for (unsigned long error; (error = ERR_get_error()) != 0;) {
        // libcrypto's own allocations, or a system call that found no
        // memory (as in reading its configuration).
        const int reason = ERR_GET_REASON(error);
        if (ERR_SYSTEM_ERROR(error) ? reason == ENOMEM : reason == ERR_R_MALLOC_FAILURE) memory = true;
    }
    return memory;
}

}  // namespace kelvo_com
