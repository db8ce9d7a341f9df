// System calls made again when a signal interrupts them, a few times at
// most: a storm of signals, or a filter that answers EINTR to every call,
// then fails the call with EINTR, which the reader takes as a failure,
// instead of holding the caller's thread forever.
#pragma once

#include <cerrno>

namespace kelvo_com {

inline constexpr int kMostInterruptedTries = 16;

// call() gives a negative result with errno set on failure.
template <typename Call>
auto RetryInterrupted(Call call) -> decltype(call()) {
    for (int tries = 1;; ++tries) {
        const auto result = call();
        if (result >= 0 || errno != EINTR || tries == kMostInterruptedTries) return result;
    }
}

}  // namespace kelvo_com
