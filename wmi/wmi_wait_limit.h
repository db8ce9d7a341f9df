// How long the WMI calls of one connection may wait. A connection made for
// the original exports waits as long as WMI takes; one made with a deadline
// gives every wait what is left of it, and remembers when a wait was cut
// short, after which it asks WMI for nothing more.
#pragma once

#include <chrono>

#include "platform/wmi_platform.h"
#include "wmi/wmi_step_results.h"

class CWmiWaitLimit {
public:
    // No limit: every Next waits with WBEM_INFINITE.
    CWmiWaitLimit() = default;

    // A deadline dwMilliseconds from now.
    static CWmiWaitLimit Within(DWORD dwMilliseconds);

    bool IsBounded() const { return m_bBounded; }

    // The timeout for the next Next: WBEM_INFINITE without a limit, else the
    // milliseconds left before the deadline (0 once it has passed).
    LONG NextTimeout() const;
    bool HasExpired() const;

    // A wait was cut short (WMI answered WBEM_S_TIMEDOUT or
    // WBEM_E_TIMED_OUT, or nothing was left of the deadline).
    void NoteTimedOut() { m_bTimedOut = true; }
    bool TimedOut() const { return m_bTimedOut; }

private:
    using Clock = std::chrono::steady_clock;

    bool m_bBounded = false;
    bool m_bTimedOut = false;
    Clock::time_point m_deadline{};
};
