// libcrypto's error queue around one call of the stand-in's CNG: what
// libcrypto reports while the call runs tells memory that ran out from other
// failures, and goes as the call returns, so that the calling thread's queue
// holds what it held before (CNG has no such queue to leave anything in).
#pragma once

#include "platform/com/com_export.h"

namespace kelvo_com {

class KELVO_COM_API LibcryptoErrorScope {
public:
    // Opening the scope makes the thread's queue if it has none yet, so
    // that the errors libcrypto raises from here on are recorded.
    LibcryptoErrorScope() noexcept;
    ~LibcryptoErrorScope();
    LibcryptoErrorScope(const LibcryptoErrorScope&) = delete;
    LibcryptoErrorScope& operator=(const LibcryptoErrorScope&) = delete;

    // Whether memory ran out in the scope: libcrypto reported an allocation
    // that failed (ERR_R_MALLOC_FAILURE, or ENOMEM from a system call) since
    // the scope opened, reading and removing what it reported; or, where it
    // reported nothing of the kind, a small allocation fails now. libcrypto
    // fails some allocations without saying so, and a thread that came with
    // errors of its own has its queue read from theirs on, which libcrypto's
    // API cannot start at the scope's own; the allocation tells those cases.
    bool MemoryRanOut() noexcept;

private:
    bool m_queueWasEmpty;
};

}  // namespace kelvo_com
