// fork() from a busy host: while 16 threads call the exports without pause,
// the main thread forks children, and each child calls every export once
// under an alarm. A lock of the library's held by one of the busy threads
// at the fork would stay locked in the child for ever (the child has only
// the forking thread), so every child must answer, with the identity the
// parent saw.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "exports/kelvo.h"
#include "tests/live_exports/live_identity.h"

namespace kelvo_test {
namespace {

constexpr int kBusyThreads = 16;
constexpr int kChildren = 64;
// A child that has not answered by then is taken to hang.
constexpr unsigned kChildAlarmSeconds = 20;

// What every export but the four originals gives, for a child to compare
// with its parent's: the sized identity, the machine kind, a fingerprint
// and its comparison with itself, the version and a result's text.
struct OtherExportsAnswer {
    int results[6] = {-1, -1, -1, -1, -1, -1};
    std::string hardwareIdA[3];
    std::string hardwareIdAEx[3];
    std::string macList;
    std::string machineKind[2];
    unsigned kindFlags = ~0u;
    std::string fingerprint;
    unsigned present = 0;
    unsigned matched = 0;
    int verdict = -1;
    std::string version;
    std::string resultText;

    bool operator==(const OtherExportsAnswer& other) const {
        for (int i = 0; i < 6; ++i) {
            if (results[i] != other.results[i]) return false;
        }
        for (int i = 0; i < 3; ++i) {
            if (hardwareIdA[i] != other.hardwareIdA[i] || hardwareIdAEx[i] != other.hardwareIdAEx[i]) return false;
        }
        return macList == other.macList && machineKind[0] == other.machineKind[0] &&
               machineKind[1] == other.machineKind[1] && kindFlags == other.kindFlags &&
               fingerprint == other.fingerprint && present == other.present && matched == other.matched &&
               verdict == other.verdict && version == other.version && resultText == other.resultText;
    }
};

// The application's key of the fingerprint.
constexpr char kFingerprintKey[] = "fork from a busy host";

// Calls each export but the four originals once, in kelvo.def's order.
OtherExportsAnswer CallEveryOtherExport() {
    OtherExportsAnswer answer;
    std::vector<char> buffers[3];
    for (auto& buffer : buffers) buffer.assign(65536, '\0');
    KELVO_SIZE sizes[3] = {65536, 65536, 65536};
    answer.results[0] =
        GetHardwareIDABuf(buffers[0].data(), &sizes[0], buffers[1].data(), &sizes[1], buffers[2].data(), &sizes[2]);
    for (int i = 0; i < 3; ++i) answer.hardwareIdA[i] = buffers[i].data();
    for (auto& size : sizes) size = 65536;
    answer.results[1] =
        GetHardwareIDAExBuf(buffers[0].data(), &sizes[0], buffers[1].data(), &sizes[1], buffers[2].data(), &sizes[2]);
    for (int i = 0; i < 3; ++i) answer.hardwareIdAEx[i] = buffers[i].data();
    sizes[0] = 65536;
    answer.results[2] = GetMacIDBuf(buffers[0].data(), &sizes[0]);
    answer.macList = buffers[0].data();

    const char* version = KelvoVersion();
    answer.version = version != nullptr ? version : "(null)";
    const char* resultText = KelvoResultText(KELVO_E_QUERY_FAILED);
    answer.resultText = resultText != nullptr ? resultText : "(null)";

    sizes[0] = sizes[1] = 65536;
    answer.results[3] =
        KelvoGetMachineKind(buffers[0].data(), &sizes[0], buffers[1].data(), &sizes[1], &answer.kindFlags);
    for (int i = 0; i < 2; ++i) answer.machineKind[i] = buffers[i].data();

    sizes[0] = 65536;
    answer.results[4] =
        KelvoGetFingerprint(kFingerprintKey, sizeof kFingerprintKey - 1, buffers[0].data(), &sizes[0]);
    answer.fingerprint = buffers[0].data();
    answer.results[5] = KelvoCompareFingerprints(answer.fingerprint.c_str(), answer.fingerprint.c_str(),
                                                 &answer.present, &answer.matched, &answer.verdict);
    return answer;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAllocatorSurvivesFork = false;
#elif defined(__has_feature)
constexpr bool kAllocatorSurvivesFork = !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer);
#else
constexpr bool kAllocatorSurvivesFork = true;
#endif

TEST(ForkFromBusyHostTest, EveryChildOfABusyHostAnswersEveryExport) {
    if (!kAllocatorSurvivesFork) {
        GTEST_SKIP() << "the sanitizer's allocator keeps a lock of its own that a fork can leave held, so a child "
                        "may hang in it whatever the library does";
    }
    const LiveIdentity original = CallEveryExport();
    const OtherExportsAnswer others = CallEveryOtherExport();
    for (int result : original.results) ASSERT_EQ(1, result) << Describe(original);
    for (int result : others.results) ASSERT_EQ(KELVO_OK, result);
    ASSERT_EQ(others.present, others.matched) << "a fingerprint compared with itself matches in every part";

    std::atomic<bool> stop{false};
    std::atomic<long> busyCalls{0};
    std::vector<std::thread> busy;
    for (int t = 0; t < kBusyThreads; ++t) {
        busy.emplace_back([&, t] {
            while (!stop.load()) {
                // Half the threads on the originals, half on the others.
                if (t % 2 == 0) {
                    CallEveryExport();
                } else {
                    CallEveryOtherExport();
                }
                busyCalls.fetch_add(1);
            }
        });
    }
    while (busyCalls.load() < kBusyThreads) std::this_thread::yield();

    int answered = 0;
    int hung = 0;
    int wrong = 0;
    for (int child = 0; child < kChildren; ++child) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(kChildAlarmSeconds);
            const bool same = CallEveryExport() == original && CallEveryOtherExport() == others;
            ::_exit(same ? 0 : 1);
        }
        ASSERT_GT(pid, 0) << "fork failed";
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            ++answered;
        } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
            ++hung;
        } else {
            ++wrong;
        }
        // Let the busy threads move on to other steps before the next fork.
        std::this_thread::sleep_for(std::chrono::milliseconds(child % 4));
    }
    stop.store(true);
    for (std::thread& thread : busy) thread.join();

    std::printf("fork from a host with %d busy threads (%ld calls): %d of %d children answered, %d hung, %d wrong\n",
                kBusyThreads, busyCalls.load(), answered, kChildren, hung, wrong);
    EXPECT_EQ(kChildren, answered);
    EXPECT_EQ(0, hung) << "children that waited " << kChildAlarmSeconds << " s without an answer";
    EXPECT_EQ(0, wrong) << "children that answered with another identity, or crashed";
}

}  // namespace
}  // namespace kelvo_test
