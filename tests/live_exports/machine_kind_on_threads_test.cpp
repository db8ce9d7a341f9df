// Many threads ask KelvoGetMachineKind at once on the live provider: each
// call reads the machine on its own thread, through the stand-in's file,
// CPUID and registry services (its open keys a table without a lock), so
// every thread sees what one thread sees. Built with ThreadSanitizer too,
// where the run shows any data race between the calls.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "exports/kelvo.h"
#include "platform/com/wmi_provider.h"
#include "tests/harness/start_line.h"

namespace kelvo_test {
namespace {

constexpr int kThreads = 16;
constexpr int kCallsPerThread = 300;

std::string AskMachineKind() {
    char virtualMachine[KELVO_KIND_SIZE], container[KELVO_KIND_SIZE];
    KELVO_SIZE cbVirtualMachine = sizeof virtualMachine, cbContainer = sizeof container;
    unsigned flags = 0;
    const int result = KelvoGetMachineKind(virtualMachine, &cbVirtualMachine, container, &cbContainer, &flags);
    if (result != KELVO_OK) return "result " + std::to_string(result);
    return std::string(virtualMachine) + " " + container + " " + std::to_string(flags);
}

TEST(MachineKindOnThreadsTest, SixteenThreadsGetWhatOneThreadGets) {
    const std::string expected = AskMachineKind();
    ASSERT_EQ(expected.rfind("result", 0), std::string::npos) << expected;

    StartLine start(kThreads);
    std::vector<int> differing(kThreads, 0);
    std::vector<std::string> firstSeen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            start.ArriveAndWait();
            for (int i = 0; i < kCallsPerThread; ++i) {
                const std::string seen = AskMachineKind();
                if (seen != expected && differing[static_cast<size_t>(t)]++ == 0) firstSeen[static_cast<size_t>(t)] = seen;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(differing[static_cast<size_t>(t)], 0) << "thread " << t << " saw " << firstSeen[static_cast<size_t>(t)]
                                                        << ", one thread " << expected;
    }
    EXPECT_EQ(kelvo_com::LiveObjectCount(), 0);
    EXPECT_EQ(kelvo_com::LiveStringCount(), 0);
}

}  // namespace
}  // namespace kelvo_test
