// Many threads call the four exports at once on the live provider: each call
// has its own apartment, connection and objects, so every thread sees what
// one thread alone sees. Built with ThreadSanitizer too (README), where the
// same run shows any data race between the calls.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/com/wmi_provider.h"
#include "tests/harness/start_line.h"
#include "tests/live_exports/live_identity.h"

namespace kelvo_test {
namespace {

constexpr int kThreads = 16;
constexpr int kRoundsPerThread = 1000;  // each round calls every export once

struct ThreadOutcome {
    int nRounds = 0;
    int nDiffering = 0;
    std::string firstDifference;
};

TEST(ExportsOnThreadsTest, SixteenThreadsGetTheSameIdentityAsOneThread) {
    const LiveIdentity expected = CallEveryExport();
    for (int nResult : expected.results) ASSERT_EQ(nResult, 1) << Describe(expected);

    StartLine start(kThreads);
    std::vector<ThreadOutcome> outcomes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ThreadOutcome& outcome = outcomes[static_cast<size_t>(t)];
            start.ArriveAndWait();
            for (int i = 0; i < kRoundsPerThread; ++i) {
                const LiveIdentity seen = CallEveryExport();
                ++outcome.nRounds;
                if (seen != expected && outcome.nDiffering++ == 0) {
                    outcome.firstDifference = "round " + std::to_string(i) + ":\n" + Describe(seen);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int t = 0; t < kThreads; ++t) {
        const ThreadOutcome& outcome = outcomes[static_cast<size_t>(t)];
        EXPECT_EQ(outcome.nRounds, kRoundsPerThread) << "thread " << t;
        EXPECT_EQ(outcome.nDiffering, 0) << "thread " << t << ", expected:\n"
                                         << Describe(expected) << outcome.firstDifference;
    }
    // Nothing of any call is left alive.
    EXPECT_EQ(kelvo_com::LiveObjectCount(), 0);
    EXPECT_EQ(kelvo_com::LiveStringCount(), 0);
}

}  // namespace
}  // namespace kelvo_test
