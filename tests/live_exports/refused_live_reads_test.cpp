// The live machine read under limits a user may set for any program: a low
// limit of file descriptors (what prlimit --nofile sets), and a seccomp
// filter that refuses a system call. kelvo-id must then print this
// machine's whole identity, or exit with 9 (KELVO_E_QUERY_FAILED) and print
// nothing; never an identity with a fact left out, which would be the same
// blank identity on every machine run that way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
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

// How long a run may take before the child is ended: every call of the
// library returns long before, whatever a filter answers.
constexpr unsigned kMostSeconds = 60;

// Runs kelvo-id with one option (--all unless told) in a child, after
// prepare (in the child) has set its limits; stderr goes nowhere, stdout is
// collected.
KelvoIdRun RunKelvoId(const std::function<bool()>& prepare, const char* option = "--all") {
    KelvoIdRun run;
    // Through the emulator in a cross build.
    const std::vector<std::string> command = BuiltProgram(KELVO_ID_PROGRAM, {option});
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
        ::alarm(kMostSeconds);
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

#if defined(KELVO_HAVE_SECCOMP)

// Drops a child that runs as root to the user nobody, as an unprivileged
// user runs kelvo-id; a child that is no root stays who it is.
bool DropToNobody() {
    if (::geteuid() != 0) return true;
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// A filter of one rule, as any user may load for a program it starts (no
// new privileges first): the call, when its argument matches, answers with
// the error.
struct FilterRule {
    const char* what;
    int syscall;
    int error;
    // The bits of the argument that must all be set (0: every call): the
    // flags of openat, the family of socket.
    unsigned argumentBits;
    // Whether GetMacIDBuf makes such a call too: it takes the links from
    // rtnetlink, and from sysfs only the file that says who chose an
    // address.
    bool macListToo;
};

// Why a filter cannot be tried in the emulated suite (arm64 under qemu-user).
constexpr char kNoFilterUnderEmulation[] =
    "qemu-user loads no seccomp filter for the programs it runs (it would filter the emulator's own system calls, "
    "which are the build machine's)";

bool LoadFilter(const FilterRule& rule) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) return false;
    // The argument the rule looks at: the family of socket, the flags of
    // openat (all of argumentBits set).
    scmp_arg_cmp argument{};
    argument.arg = rule.syscall == SCMP_SYS(socket) ? 0 : 2;
    argument.op = rule.syscall == SCMP_SYS(socket) ? SCMP_CMP_EQ : SCMP_CMP_MASKED_EQ;
    argument.datum_a = rule.argumentBits;
    argument.datum_b = rule.argumentBits;
    const int added = rule.argumentBits == 0
                          ? seccomp_rule_add(filter, SCMP_ACT_ERRNO(rule.error), rule.syscall, 0)
                          : seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(rule.error), rule.syscall, 1, &argument);
    const bool loaded = added == 0 && seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 1) == 0 && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

// A filter that refuses what the provider opens (folders to name, folders
// to list, files to read, rtnetlink) or lists, with an error that is no
// absence, or that interrupts every listing: the identity is refused, never
// given with the facts it hid left out; so is the MAC list alone
// (--mac-list reads nothing but the links) where it needs the call. The
// loader opens the libraries with none of these flags, so kelvo-id starts.
TEST(RefusedLiveReadsTest, AFilterThatRefusesWhatTheProviderOpensRefusesTheIdentity) {
    const KelvoIdRun whole = Unlimited();
    ASSERT_EQ(0, whole.status);
    const FilterRule rules[] = {
        {"folders named (O_PATH), EACCES", SCMP_SYS(openat), EACCES, O_PATH, false},
        {"folders named (O_PATH), EPERM", SCMP_SYS(openat), EPERM, O_PATH, false},
        {"folders named (O_PATH), ELOOP", SCMP_SYS(openat), ELOOP, O_PATH, false},
        {"folders listed (O_DIRECTORY), EACCES", SCMP_SYS(openat), EACCES, O_DIRECTORY, false},
        {"files read (O_NONBLOCK), EACCES", SCMP_SYS(openat), EACCES, O_NONBLOCK, true},
        {"files read (O_NONBLOCK), ENXIO", SCMP_SYS(openat), ENXIO, O_NONBLOCK, true},
        {"listings, EPERM", SCMP_SYS(getdents64), EPERM, 0, false},
        {"listings, EINTR for ever", SCMP_SYS(getdents64), EINTR, 0, false},
        {"rtnetlink sockets, EACCES", SCMP_SYS(socket), EACCES, AF_NETLINK, true},
        {"answers of rtnetlink, EINTR for ever", SCMP_SYS(recvfrom), EINTR, 0, true},
    };
    for (const FilterRule& rule : rules) {
        for (const char* option : {"--all", "--mac-list"}) {
            if (!rule.macListToo && std::strcmp(option, "--mac-list") == 0) continue;
            SCOPED_TRACE(std::string(rule.what) + ", kelvo-id " + option);
            const KelvoIdRun run = RunKelvoId([&rule] { return DropToNobody() && LoadFilter(rule); }, option);
            ASSERT_TRUE(run.exited) << "ended by signal " << run.status;
            if (run.status == kExitNotPrepared && UnderEmulator()) GTEST_SKIP() << kNoFilterUnderEmulation;
            ASSERT_NE(kExitNotPrepared, run.status) << "the filter could not be loaded";
            EXPECT_EQ(kExitQueryFailed, run.status);
            EXPECT_EQ("", run.output);
        }
    }
}

// A filter that refuses nothing the library calls still stands between the
// process and the machine, and kelvo-id says so: the identity is whole, with
// "System call filter: yes".
TEST(RefusedLiveReadsTest, AFilterInForceIsShownWithTheWholeIdentity) {
    const KelvoIdRun whole = Unlimited();
    ASSERT_EQ(0, whole.status);
    const std::string unfiltered = "System call filter: no\n";
    const std::size_t line = whole.output.find(unfiltered);
    ASSERT_NE(std::string::npos, line) << whole.output << "(the test itself runs under a filter)";
    const KelvoIdRun run = RunKelvoId([] { return LoadFilter({"acct", SCMP_SYS(acct), EPERM, 0, false}); });
    ASSERT_TRUE(run.exited) << "ended by signal " << run.status;
    if (run.status == kExitNotPrepared && UnderEmulator()) GTEST_SKIP() << kNoFilterUnderEmulation;
    ASSERT_EQ(0, run.status);
    std::string expected = whole.output;
    expected.replace(line, unfiltered.size(), "System call filter: yes\n");
    EXPECT_EQ(expected, run.output);
}

#else

TEST(RefusedLiveReadsTest, AFilterThatRefusesWhatTheProviderOpensRefusesTheIdentity) {
    GTEST_SKIP() << "built without libseccomp (Debian package libseccomp-dev)";
}

#endif

}  // namespace
}  // namespace kelvo_test
