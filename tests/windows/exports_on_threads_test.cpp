// The real Kelvo.dll called from several threads at once, on the system's
// WMI: every thread gets the answers one thread alone gets, and each thread's
// COM is as it was after every call, whether the thread had an apartment of
// its own or none.
//
// Under Wine the threads take turns, one call at a time: Wine's WMI runs
// inside the calling process, and two of its queries at once corrupt its
// heap (reading WMI straight through COM from two threads, without Kelvo,
// crashes the same way). The threads are still all alive together and their
// calls interleave; the calls overlap on Windows, and on Linux in the
// ThreadSanitizer run of the live exports.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/harness/start_line.h"
#include "tests/windows/export_calls.h"

namespace windows_test {
namespace {

constexpr int kThreads = 8;
constexpr int kRoundsPerThread = 5;  // each round calls every export once

// What one export handed back: its result, the three buffers up to their
// first zero byte (or whole, when the export left them), and the strings.
struct Answer {
    BOOL bResult = -1;
    std::string texts[6];

    bool operator==(const Answer& other) const {
        if (bResult != other.bResult) return false;
        for (size_t i = 0; i < 6; ++i) {
            if (texts[i] != other.texts[i]) return false;
        }
        return true;
    }
};

Answer Call(const ExportCall& call, const KelvoExports& exports) {
    ExportOutputs outputs;
    Answer answer;
    answer.bResult = call.call(exports, outputs);
    for (size_t i = 0; i < 3; ++i) {
        answer.texts[i].assign(outputs.buffers[i], strnlen(outputs.buffers[i], ExportOutputs::kBufferSize));
        answer.texts[3 + i] = outputs.strings[i].GetString();
    }
    return answer;
}

bool RunningUnderWine() {
    const HMODULE hNtdll = GetModuleHandleW(L"ntdll.dll");
    return hNtdll != nullptr && GetProcAddress(hNtdll, "wine_get_version") != nullptr;
}

// Whether the calling thread has no COM now: a first initialisation is S_OK.
bool ThreadHasNoCom() {
    const HRESULT hr = CoInitialize(nullptr);
    if (SUCCEEDED(hr)) CoUninitialize();
    return hr == S_OK;
}

struct ThreadOutcome {
    int nCalls = 0;
    int nDiffering = 0;
    int nComChanged = 0;
    std::string firstProblem;
};

TEST(ExportsOnThreadsTest, EightThreadsGetTheSameAnswersWithComBalanced) {
    LoadedLibrary library(L"Kelvo.dll");
    ASSERT_TRUE(library) << GetLastError();
    const KelvoExports exports = FindKelvoExports(library);
    ASSERT_TRUE(exports.IsComplete());

    std::vector<Answer> expected;
    std::thread([&] {
        for (const ExportCall& call : kEveryExportCall) expected.push_back(Call(call, exports));
    }).join();
    for (size_t k = 0; k < expected.size(); ++k) ASSERT_EQ(expected[k].bResult, 1) << kEveryExportCall[k].pszName;

    const bool bTakeTurns = RunningUnderWine();
    std::mutex turn;
    kelvo_test::StartLine start(kThreads);
    std::vector<ThreadOutcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ThreadOutcome& outcome = outcomes[static_cast<size_t>(t)];
            // Every other thread calls from a single-threaded apartment of
            // its own, which each call must leave initialised once.
            const bool bOwnApartment = t % 2 == 1;
            if (bOwnApartment && CoInitialize(nullptr) != S_OK) {
                outcome.firstProblem = "the thread's own CoInitialize failed";
                ++outcome.nComChanged;
            }
            start.ArriveAndWait();
            for (int i = 0; i < kRoundsPerThread; ++i) {
                for (size_t k = 0; k < expected.size(); ++k) {
                    std::unique_lock<std::mutex> myTurn(turn, std::defer_lock);
                    if (bTakeTurns) myTurn.lock();
                    const Answer answer = Call(kEveryExportCall[k], exports);
                    if (bTakeTurns) myTurn.unlock();
                    ++outcome.nCalls;
                    if (!(answer == expected[k]) && outcome.nDiffering++ == 0 && outcome.firstProblem.empty()) {
                        outcome.firstProblem = std::string(kEveryExportCall[k].pszName) + " differs in round " +
                                               std::to_string(i) + ": [" + answer.texts[0] + "]";
                    }
                    // A thread of its own apartment still has it, once: a
                    // second initialisation says so. A thread without COM
                    // is left without.
                    bool bBalanced;
                    if (bOwnApartment) {
                        const HRESULT hr = CoInitialize(nullptr);
                        if (SUCCEEDED(hr)) CoUninitialize();
                        bBalanced = hr == S_FALSE;
                    } else {
                        bBalanced = ThreadHasNoCom();
                    }
                    if (!bBalanced && outcome.nComChanged++ == 0 && outcome.firstProblem.empty()) {
                        outcome.firstProblem = std::string(kEveryExportCall[k].pszName) +
                                               " left COM changed in round " + std::to_string(i);
                    }
                }
            }
            if (bOwnApartment) {
                CoUninitialize();
                if (!ThreadHasNoCom()) ++outcome.nComChanged;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        const ThreadOutcome& outcome = outcomes[static_cast<size_t>(t)];
        EXPECT_EQ(outcome.nCalls, kRoundsPerThread * static_cast<int>(expected.size())) << "thread " << t;
        EXPECT_EQ(outcome.nDiffering, 0) << "thread " << t << ": " << outcome.firstProblem;
        EXPECT_EQ(outcome.nComChanged, 0) << "thread " << t << ": " << outcome.firstProblem;
    }
}

}  // namespace
}  // namespace windows_test
