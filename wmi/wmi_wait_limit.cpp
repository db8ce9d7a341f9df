/*
 * Turns a time allowance into a fixed deadline on a steady clock, from which each wait takes what
 * is left.
 */
#include "wmi/wmi_wait_limit.h"

#include <algorithm>

CWmiWaitLimit CWmiWaitLimit::Within(DWORD dwMilliseconds) {
    CWmiWaitLimit limit;
    limit.m_bBounded = true;
    limit.m_deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
    return limit;
}

LONG CWmiWaitLimit::NextTimeout() const {
    if (!m_bBounded) return static_cast<LONG>(WBEM_INFINITE);
    // With 1500 ms allowed and 400 gone, this gives 1100; a negative remainder becomes 0.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
    // A LONG holds about 24 days of milliseconds; no deadline is that long.
    return static_cast<LONG>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
}

bool CWmiWaitLimit::HasExpired() const { return m_bBounded && Clock::now() >= m_deadline; }
