/*
 * Keeps steps in one locked buffer that a take copies out and empties, beside two failure switches
 * handled by interlocked calls instead of the lock.
 */
#include "tests/windows/entry_recorder.h"

#include <cstring>

namespace {

// Fixed storage: the record is written inside loader notifications, where
// nothing should allocate.
char g_record[8192];
size_t g_nLength = 0;
volatile LONG g_bFailRegistration = FALSE;
volatile LONG g_bFailRuntimeStart = FALSE;
CRITICAL_SECTION g_lock;

struct LockInit {
    LockInit() { InitializeCriticalSection(&g_lock); }
} g_lockInit;

}  // namespace

void EntryRecorderAdd(const char* pszStep) {
    EnterCriticalSection(&g_lock);
    const size_t nStep = std::strlen(pszStep);
    // A step that does not fit with its line feed is dropped whole, never cut.
    if (g_nLength + nStep + 1 < sizeof g_record) {
        std::memcpy(g_record + g_nLength, pszStep, nStep);
        g_nLength += nStep;
        g_record[g_nLength++] = '\n';
    }
    LeaveCriticalSection(&g_lock);
}

size_t EntryRecorderTake(char* pszOut, size_t nOut) {
    EnterCriticalSection(&g_lock);
    const size_t nLength = g_nLength;
    if (nOut > 0) {
        // Leaves room for the terminator: with nOut 4, ten recorded bytes give 3, and the reset
        // below discards the rest.
        const size_t nCopy = nLength < nOut - 1 ? nLength : nOut - 1;
        std::memcpy(pszOut, g_record, nCopy);
        pszOut[nCopy] = '\0';
    }
    g_nLength = 0;
    LeaveCriticalSection(&g_lock);
    return nLength;
}

void EntryRecorderSetFailRegistration(BOOL bFail) { InterlockedExchange(&g_bFailRegistration, bFail ? TRUE : FALSE); }

// Exchanging FALSE for FALSE leaves the flag as it is, so this is an atomic read.
BOOL EntryRecorderFailRegistration() { return InterlockedCompareExchange(&g_bFailRegistration, FALSE, FALSE); }

void EntryRecorderSetFailRuntimeStart(BOOL bFail) { InterlockedExchange(&g_bFailRuntimeStart, bFail ? TRUE : FALSE); }

BOOL EntryRecorderFailRuntimeStart() { return InterlockedCompareExchange(&g_bFailRuntimeStart, FALSE, FALSE); }
