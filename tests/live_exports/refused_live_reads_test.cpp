// The live machine read under limits a user may set for any program: a low
// limit of file descriptors (what prlimit --nofile sets), and a seccomp
// filter that refuses a system call. kelvo-id must then print this
// machine's whole identity, or exit with 9 (KELVO_E_QUERY_FAILED) and print
// nothing; never an identity with a fact left out, which would be the same
// blank identity on every machine run that way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/harness/child_command.h"

#if defined(KELVO_HAVE_SECCOMP)
#include <seccomp.h>
#endif

namespace kelvo_test {
namespace {

constexpr int kExitQueryFailed = 9;
// The loader could not start the program (it has no descriptor left for
// the libraries); kelvo-id did not run.
constexpr int kExitLoaderFailed = 127;
// The child could not set the limit or filter it was to run under.
constexpr int kExitNotPrepared = 126;

struct KelvoIdRun {
    bool exited = false;
    int status = -1;
    std::string output;
};

// Runs kelvo-id --all in a child, after prepare (in the child) has set its
// limits; stderr goes nowhere, stdout is collected.
KelvoIdRun RunKelvoId(const std::function<bool()>& prepare) {
    KelvoIdRun run;
    // Through the emulator in a cross build.
    const std::vector<std::string> command = BuiltProgram(KELVO_ID_PROGRAM, {"--all"});
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return run;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        // Only the three standard descriptors go with the program.
        ::close_range(3, ~0U, 0);
        if (!prepare()) ::_exit(kExitNotPrepared);
        ::execv(argv[0], argv.data());
        ::_exit(kExitLoaderFailed);
    }
    ::close(out[1]);
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) run.output.append(chunk, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return run;
}

KelvoIdRun Unlimited() {
    return RunKelvoId([] { return true; });
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kRuntimeNeedsNoDescriptors = false;
#elif defined(__has_feature)
constexpr bool kRuntimeNeedsNoDescriptors = !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer);
#else
constexpr bool kRuntimeNeedsNoDescriptors = true;
#endif

TEST(RefusedLiveReadsTest, UnderEveryDescriptorLimitTheIdentityIsWholeOrRefused) {
    if (!kRuntimeNeedsNoDescriptors) {
        GTEST_SKIP() << "the sanitizers' runtime opens descriptors of its own (UndefinedBehaviorSanitizer a pipe for "
                        "each type check), so under a low limit it reports faults that are not there";
    }
    const KelvoIdRun whole = Unlimited();
    ASSERT_TRUE(whole.exited);
    ASSERT_EQ(0, whole.status);

    int refused = 0;
    int printed = 0;
    std::string outcomes;
    for (rlim_t limit = 4; limit <= 24; ++limit) {
        SCOPED_TRACE("at most " + std::to_string(limit) + " descriptors");
        const KelvoIdRun run = RunKelvoId([limit] {
            const struct rlimit bound = {limit, limit};
            return ::setrlimit(RLIMIT_NOFILE, &bound) == 0;
        });
        if (run.exited && run.status == kExitNotPrepared) {
            GTEST_SKIP() << "this process may not lower its descriptor limit (valgrind, for one, keeps descriptors "
                            "of its own above it)";
        }
        ASSERT_TRUE(run.exited) << "ended by signal " << run.status;
        outcomes += " " + std::to_string(limit) + ":" + std::to_string(run.status);
        if (run.status == kExitLoaderFailed) continue;
        ASSERT_TRUE(run.status == 0 || run.status == kExitQueryFailed) << "exit status " << run.status;
        if (run.status == 0) {
            EXPECT_EQ(whole.output, run.output) << "the whole identity, or none";
            ++printed;
        } else {
            EXPECT_EQ("", run.output);
            ++refused;
        }
    }
    std::printf("kelvo-id --all exit status by descriptor limit:%s\n", outcomes.c_str());
    EXPECT_GT(refused, 0) << "no limit was low enough to refuse a read: the row tests nothing";
    EXPECT_GT(printed, 0) << "no limit was high enough for the identity";
}

TEST(RefusedLiveReadsTest, AFilterThatRefusesListingFoldersRefusesTheIdentity) {
#if defined(KELVO_HAVE_SECCOMP)
    const KelvoIdRun whole = Unlimited();
    ASSERT_EQ(0, whole.status);
    // What any user may do to a program it starts: no new privileges, then a
    // filter that answers getdents64 with EPERM.
    const KelvoIdRun run = RunKelvoId([] {
        scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
        if (filter == nullptr) return false;
        const bool loaded = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(getdents64), 0) == 0 &&
                            seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 1) == 0 && seccomp_load(filter) == 0;
        seccomp_release(filter);
        return loaded;
    });
    ASSERT_TRUE(run.exited) << "ended by signal " << run.status;
    if (run.status == kExitNotPrepared && UnderEmulator()) {
        GTEST_SKIP() << "qemu-user loads no seccomp filter for the programs it runs (it would filter the emulator's "
                        "own system calls, which are the build machine's)";
    }
    ASSERT_NE(kExitNotPrepared, run.status) << "the filter could not be loaded";
    EXPECT_EQ(kExitQueryFailed, run.status);
    EXPECT_EQ("", run.output);
#else
    GTEST_SKIP() << "built without libseccomp (Debian package libseccomp-dev)";
#endif
}

}  // namespace
}  // namespace kelvo_test
