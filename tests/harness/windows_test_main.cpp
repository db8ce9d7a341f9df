// GoogleTest's main for the Windows test programs.
//
// On Windows GoogleTest gives every thread that touches its per-thread state
// a watcher thread of its own, which it never joins. A program whose tests
// take no time can end while such a watcher is still starting, and 32-bit
// Wine then kills it with SIGSEGV after every test has passed: the thread
// takes the signal that ends it before its own state is set up. So, before
// it ends, the program waits, a bounded time, until every other thread it
// has has started, that is, has had its thread-attach notification.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Threads that have had their attach notification and not yet their detach.
std::atomic<long> g_nStartedThreads{0};

void NTAPI CountStartedThreads(PVOID /*hModule*/, DWORD dwReason, PVOID /*pReserved*/) {
    if (dwReason == DLL_THREAD_ATTACH) {
        ++g_nStartedThreads;
    } else if (dwReason == DLL_THREAD_DETACH) {
        --g_nStartedThreads;
    }
}

// The threads of this process other than the calling one, or -1 if the
// system cannot say.
long CountOtherThreads() {
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE) return -1;
    const DWORD dwProcess = GetCurrentProcessId();
    const DWORD dwSelf = GetCurrentThreadId();
    long nThreads = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore; bMore = Thread32Next(hSnapshot, &entry)) {
        if (entry.th32OwnerProcessID == dwProcess && entry.th32ThreadID != dwSelf) ++nThreads;
        entry.dwSize = sizeof(entry);
    }
    CloseHandle(hSnapshot);
    return nThreads;
}

void WaitUntilEveryThreadHasStarted() {
    constexpr DWORD kLongestWaitMs = 5000;
    const ULONGLONG ullStart = GetTickCount64();
    while (g_nStartedThreads.load() < CountOtherThreads()) {
        if (GetTickCount64() - ullStart >= kLongestWaitMs) return;
        Sleep(1);
    }
}

}  // namespace

// The program's TLS callbacks are the entries of the runtime's .CRT$XL*
// sections, in the order of their names.
extern "C" __attribute__((section(".CRT$XLK"), used)) const PIMAGE_TLS_CALLBACK kelvoCountStartedThreads =
    CountStartedThreads;

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int nResult = RUN_ALL_TESTS();
    WaitUntilEveryThreadHasStarted();
    return nResult;
}
