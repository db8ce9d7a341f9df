// Memory that runs out in a fresh process: the first call of each export, in
// a child process of its own per failure point, with every allocation from
// the n-th on failing (malloc and operator new, in every library), for every
// n from the first allocation of the call up to the first n the call no
// longer reaches. The first call does work no later one does (the stand-in's
// first object, the live provider's set-up), so warm calls alone would not
// find what fails there. kelvo-id is run the same way, a fresh program per
// failure point, for the identity (--all), the fingerprint and a comparison
// (each with a key file, which the C library may fail to open or read for
// want of memory).
//
// No call may end the process: the sized exports give KELVO_E_OUT_OF_MEMORY
// with nothing written, or their whole answer; the original four give 0 or
// 1, or pass the string class's memory exception to their C++ caller, with
// COM on the thread as they found it; kelvo-id exits 0 with its whole
// output, or 4.
//
// The parent process never calls the library itself, so every child starts
// from a library that has done nothing yet.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "exports/kelvo_cstring.h"
#include "platform/com/wmi_provider.h"
#include "tests/harness/child_command.h"
#include "tests/harness/failing_malloc.h"
#include "tools/kelvo_id_command.h"

#if defined(KELVO_ALLOCATOR_REPLACED_BY_SANITIZER)
// The failing allocator is not built; the tests say so and are skipped.
extern "C" void KelvoTestFailAllocationsFrom(long) {}
extern "C" long KelvoTestAllocationsCounted(void) { return 0; }
#endif

namespace kelvo_test {
namespace {

// What a child found, written to its pipe without allocating.
struct ChildReport {
    long allocations = 0;  // allocations the call asked for
    int result = -1;       // the export's result; kThrew for an exception
    bool untouched = true;  // no output written
    int comInitCount = -1;  // the thread's COM state after the call
    char texts[3][8192] = {};
};

constexpr int kThrew = -1000;
constexpr int kThrewOther = -1001;
constexpr size_t kBufferSize = sizeof(ChildReport::texts[0]);
constexpr char kFill = static_cast<char>(0xA5);

enum class Export {
    HardwareID,
    HardwareIDA,
    HardwareIDAEx,
    MacID,
    HardwareIDABuf,
    HardwareIDAExBuf,
    MacIDBuf,
    MachineKind,
    Fingerprint,
    FingerprintAgain,  // a second call, after a first that succeeded
};

struct ExportCase {
    Export which;
    const char* name;
    int outputs;
    bool sized;
};

const ExportCase kExports[] = {
    {Export::HardwareIDABuf, "GetHardwareIDABuf", 3, true},
    {Export::HardwareIDAExBuf, "GetHardwareIDAExBuf", 3, true},
    {Export::MacIDBuf, "GetMacIDBuf", 1, true},
    {Export::MachineKind, "KelvoGetMachineKind", 2, true},
    {Export::Fingerprint, "KelvoGetFingerprint", 1, true},
    {Export::FingerprintAgain, "KelvoGetFingerprintAgain", 1, true},
    {Export::HardwareID, "GetHardwareID", 3, false},
    {Export::HardwareIDA, "GetHardwareIDA", 3, false},
    {Export::HardwareIDAEx, "GetHardwareIDAEx", 3, false},
    {Export::MacID, "GetMacID", 1, false},
};

// Runs the export once in this (child) process, allocations failing from
// failFrom on (0: none), and fills the report.
void CallInChild(const ExportCase& exported, long failFrom, ChildReport* report) {
    static char buffers[3][kBufferSize];
    for (auto& buffer : buffers) std::memset(buffer, kFill, sizeof buffer);
    KELVO_SIZE sizes[3] = {kBufferSize, kBufferSize, kBufferSize};
    CString strings[3];  // empty strings allocate nothing
    static const char key[] = "an application's key";
    if (exported.which == Export::FingerprintAgain) {
        static char first[kBufferSize];
        KELVO_SIZE cbFirst = sizeof first;
        report->result = KelvoGetFingerprint(key, sizeof key - 1, first, &cbFirst);
        if (report->result != KELVO_OK) return;
    }

    KelvoTestFailAllocationsFrom(failFrom);
    try {
        switch (exported.which) {
            case Export::HardwareID: report->result = GetHardwareID(strings[0], strings[1], strings[2]); break;
            case Export::HardwareIDA: report->result = GetHardwareIDA(buffers[0], buffers[1], buffers[2]); break;
            case Export::HardwareIDAEx: report->result = GetHardwareIDAEx(buffers[0], buffers[1], buffers[2]); break;
            case Export::MacID: report->result = GetMacID(buffers[0]); break;
            case Export::HardwareIDABuf:
                report->result =
                    GetHardwareIDABuf(buffers[0], &sizes[0], buffers[1], &sizes[1], buffers[2], &sizes[2]);
                break;
            case Export::HardwareIDAExBuf:
                report->result =
                    GetHardwareIDAExBuf(buffers[0], &sizes[0], buffers[1], &sizes[1], buffers[2], &sizes[2]);
                break;
            case Export::MacIDBuf: report->result = GetMacIDBuf(buffers[0], &sizes[0]); break;
            case Export::MachineKind: {
                unsigned flags = 0;
                report->result = KelvoGetMachineKind(buffers[0], &sizes[0], buffers[1], &sizes[1], &flags);
                break;
            }
            case Export::Fingerprint:
            case Export::FingerprintAgain:
                report->result = KelvoGetFingerprint(key, sizeof key - 1, buffers[0], &sizes[0]);
                break;
        }
    } catch (const std::bad_alloc&) {
        report->result = kThrew;
    } catch (...) {
        report->result = kThrewOther;
    }
    report->allocations = KelvoTestAllocationsCounted();
    KelvoTestFailAllocationsFrom(0);
    report->comInitCount = kelvo_com::CurrentApartment().initCount;

    for (int i = 0; i < exported.outputs; ++i) {
        const char* text = exported.which == Export::HardwareID ? strings[i].GetString() : buffers[i];
        if (exported.which != Export::HardwareID) {
            for (char ch : buffers[i]) {
                if (ch != kFill) report->untouched = false;
            }
        } else if (!strings[i].IsEmpty()) {
            report->untouched = false;
        }
        if (!report->untouched || exported.which == Export::HardwareID) {
            std::strncpy(report->texts[i], text, kBufferSize - 1);
        }
    }
}

struct ChildOutcome {
    bool exited = false;
    int status = -1;  // exit status, or the signal that ended it
    ChildReport report;
};

// Forks a child that runs body with the write end of a pipe, and collects
// what it wrote and how it ended.
ChildOutcome RunChild(const std::function<void(int fd)>& body) {
    ChildOutcome outcome;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return outcome;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        body(pipeFds[1]);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    auto* bytes = reinterpret_cast<char*>(&outcome.report);
    size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], bytes + got, sizeof outcome.report - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(pipeFds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    outcome.exited = WIFEXITED(wstatus);
    outcome.status = outcome.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
    if (got != sizeof outcome.report && outcome.exited) outcome.status = -2;
    return outcome;
}

ChildOutcome RunExportInChild(const ExportCase& exported, long failFrom) {
    return RunChild([&](int fd) {
        static ChildReport report;
        CallInChild(exported, failFrom, &report);
        const char* bytes = reinterpret_cast<const char*>(&report);
        size_t written = 0;
        while (written < sizeof report) {
            const ssize_t n = ::write(fd, bytes + written, sizeof report - written);
            if (n <= 0) ::_exit(3);
            written += static_cast<size_t>(n);
        }
    });
}

#if defined(KELVO_ALLOCATOR_REPLACED_BY_SANITIZER)
constexpr bool kCanFailAllocations = false;
#else
constexpr bool kCanFailAllocations = true;
#endif

// Where a search stops: no fresh call of this machine's needs more.
constexpr long kMostAllocations = 1000000;

void PrintTo(const ExportCase& exported, std::ostream* out) { *out << exported.name; }

class FreshExportMemoryTest : public ::testing::TestWithParam<ExportCase> {};

TEST_P(FreshExportMemoryTest, FirstCallSurvivesEveryFailurePoint) {
    if (!kCanFailAllocations) GTEST_SKIP() << "the sanitizers' allocator takes the place of the failing one";
    const ExportCase& exported = GetParam();
    const ChildOutcome reference = RunExportInChild(exported, 0);
    ASSERT_TRUE(reference.exited && reference.status == 0) << "the call without failures ended the child";
    ASSERT_EQ(exported.sized ? KELVO_OK : 1, reference.report.result);
    ASSERT_GT(reference.report.allocations, 0);

    long n = 1;
    long outOfMemory = 0;  // points whose call said that memory ran out
    for (; n < kMostAllocations; ++n) {
        SCOPED_TRACE("allocations failing from the " + std::to_string(n) + "th on");
        const ChildOutcome outcome = RunExportInChild(exported, n);
        ASSERT_TRUE(outcome.exited) << "the child was ended by signal " << outcome.status;
        ASSERT_EQ(0, outcome.status);
        const ChildReport& report = outcome.report;
        EXPECT_EQ(0, report.comInitCount) << "COM on the thread as it was";
        const bool full = report.allocations < n;
        if (report.result == KELVO_E_OUT_OF_MEMORY) ++outOfMemory;
        if (exported.sized) {
            ASSERT_TRUE(report.result == KELVO_OK || report.result == KELVO_E_OUT_OF_MEMORY) << report.result;
        } else {
            ASSERT_TRUE(report.result == 1 || report.result == 0 || report.result == kThrew) << report.result;
        }
        if (report.result == KELVO_E_OUT_OF_MEMORY || report.result == kThrew ||
            (!exported.sized && report.result == 0)) {
            EXPECT_TRUE(report.untouched) << "nothing written";
        }
        if ((exported.sized && report.result == KELVO_OK) || full) {
            // A sized call that succeeds has the whole answer, whether or
            // not a failure reached it.
            for (int i = 0; i < exported.outputs; ++i) {
                EXPECT_STREQ(reference.report.texts[i], report.texts[i]) << "output " << i;
            }
        }
        if (full) break;
    }
    ASSERT_LT(n, kMostAllocations);
    std::printf("%s: a fresh child for each of %ld failure points, the last past the call's %ld allocations",
                exported.name, n, reference.report.allocations);
    if (exported.sized) std::printf("; KELVO_E_OUT_OF_MEMORY at %ld", outOfMemory);
    std::printf("\n");
}

INSTANTIATE_TEST_SUITE_P(EveryExport, FreshExportMemoryTest, ::testing::ValuesIn(kExports),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// The output and exit status of one kelvo-id run with the failing allocator
// preloaded and allocations failing from failFrom on (0: none), and the
// allocations it asked for.
struct KelvoIdRun {
    bool exited = false;
    int status = -1;
    std::string output;
    long allocations = -1;
    long keysGivenBack = -1;  // blocks given back that still held the key
};

// The key kelvo-id's runs read from their key file; the preloaded allocator
// looks for it in every block the program gives back, on every way out
// (a failure point's exception included): kelvo-id reads the file
// unbuffered and writes over its key before the memory goes.
constexpr char kKeyText[] = "an application's key of 32 bytes";

// A kelvo-id started, whose output is collected by FinishKelvoId. What it
// writes fits a pipe's buffer, so several may run before any is collected.
struct StartedKelvoId {
    pid_t pid = -1;
    int outFd = -1;
    int countFd = -1;
};

StartedKelvoId StartKelvoId(const std::vector<std::string>& args, long failFrom) {
    StartedKelvoId started;
    int outPipe[2];
    int countPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(countPipe) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return started;
    }
    const std::string from = std::to_string(failFrom);
    const std::string reportFd = std::to_string(countPipe[1]);
    // Through the emulator in a cross build, which passes the environment
    // on to kelvo-id.
    const std::vector<std::string> command = BuiltProgram(KELVO_ID_PROGRAM, args);
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        const int devNull = ::open("/dev/null", O_WRONLY);
        if (devNull >= 0) ::dup2(devNull, STDERR_FILENO);
        ::close(outPipe[0]);
        ::close(countPipe[0]);
        ::setenv("LD_PRELOAD", KELVO_FAILING_MALLOC_LIBRARY, 1);
        ::setenv("KELVO_TEST_FAIL_ALLOCATIONS_FROM", from.c_str(), 1);
        ::setenv("KELVO_TEST_ALLOCATIONS_REPORT_FD", reportFd.c_str(), 1);
        ::setenv("KELVO_TEST_SECRET_TO_WATCH", kKeyText, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(countPipe[1]);
    started.pid = pid;
    started.outFd = outPipe[0];
    started.countFd = countPipe[0];
    return started;
}

KelvoIdRun FinishKelvoId(const StartedKelvoId& started) {
    KelvoIdRun run;
    if (started.pid < 0) return run;
    char chunk[4096];
    for (ssize_t n; (n = ::read(started.outFd, chunk, sizeof chunk)) > 0;) run.output.append(chunk, static_cast<size_t>(n));
    std::string count;
    for (ssize_t n; (n = ::read(started.countFd, chunk, sizeof chunk)) > 0;) count.append(chunk, static_cast<size_t>(n));
    ::close(started.outFd);
    ::close(started.countFd);
    int wstatus = 0;
    ::waitpid(started.pid, &wstatus, 0);
    run.exited = WIFEXITED(wstatus);
    run.status = run.exited ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
    if (!count.empty()) {
        char* end = nullptr;
        run.allocations = std::strtol(count.c_str(), &end, 10);
        run.keysGivenBack = std::strtol(end, nullptr, 10);
    }
    return run;
}

KelvoIdRun RunKelvoId(const std::vector<std::string>& args, long failFrom) {
    return FinishKelvoId(StartKelvoId(args, failFrom));
}

// A key file of the test's own, removed at the end.
class TemporaryKeyFile {
public:
    TemporaryKeyFile() : m_path(testing::TempDir() + "kelvo-id-memory-key-" + std::to_string(::getpid())) {
        FILE* file = std::fopen(m_path.c_str(), "wb");
        if (file != nullptr) {
            std::fputs(kKeyText, file);
            std::fclose(file);
        }
    }
    ~TemporaryKeyFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// kelvo-id's runs at this many failure points at a time: the fingerprint's
// take some 5,800 points, each a program started afresh.
constexpr int kKelvoIdRunsAtOnce = 4;

TEST(FreshProcessMemoryTest, KelvoIdSurvivesEveryFailurePoint) {
    if (!kCanFailAllocations) GTEST_SKIP() << "the sanitizers' allocator takes the place of the failing one";
    const TemporaryKeyFile key;
    const KelvoIdRun fingerprint = RunKelvoId({"--fingerprint", "--key-file", key.Path()}, 0);
    ASSERT_EQ(0, fingerprint.status) << "the fingerprint without failures";
    ASSERT_FALSE(fingerprint.output.empty());
    const std::string stored = fingerprint.output.substr(0, fingerprint.output.find('\n'));

    // Every point is tried for each command line, up to the first it no
    // longer reaches; any status but 0 and 4 is a fault.
    const std::vector<std::string> kCommandLines[] = {
        {"--all"},
        {"--fingerprint", "--key-file", key.Path()},
        {"--compare", stored, "--key-file", key.Path()},
    };
    for (const std::vector<std::string>& args : kCommandLines) {
        std::string line = "kelvo-id";
        for (const std::string& arg : args) line += " " + arg;
        SCOPED_TRACE(line);
        const KelvoIdRun reference = RunKelvoId(args, 0);
        ASSERT_TRUE(reference.exited);
        // --compare exits with its verdict: this machine compared with itself
        // is the same machine, or unsure where it has too few parts to tell.
        const bool comparing = args[0] == "--compare";
        ASSERT_TRUE(reference.status == 0 || (comparing && reference.status == kelvo_id::kExitUnsure))
            << "exit status " << reference.status;
        ASSERT_GT(reference.allocations, 0) << "the failing allocator counted nothing: was it preloaded?";
        EXPECT_EQ(0, reference.keysGivenBack) << "memory given back still held the key";

        long n = 1;
        long outOfMemory = 0;
        bool reachedEnd = false;
        while (!reachedEnd && n < kMostAllocations) {
            StartedKelvoId started[kKelvoIdRunsAtOnce];
            for (int i = 0; i < kKelvoIdRunsAtOnce; ++i) started[i] = StartKelvoId(args, n + i);
            for (int i = 0; i < kKelvoIdRunsAtOnce; ++i) {
                const KelvoIdRun run = FinishKelvoId(started[i]);
                if (reachedEnd) continue;  // collected, past the last point
                SCOPED_TRACE("allocations failing from the " + std::to_string(n) + "th on");
                ASSERT_TRUE(run.exited) << "kelvo-id was ended by signal " << run.status;
                ASSERT_TRUE(run.status == reference.status || run.status == kelvo_id::kExitOutOfMemory)
                    << "exit status " << run.status;
                if (run.status == kelvo_id::kExitOutOfMemory) ++outOfMemory;
                EXPECT_EQ(0, run.keysGivenBack) << "memory given back still held the key";
                if (run.status == reference.status) {
                    EXPECT_EQ(reference.output, run.output) << "the whole output";
                } else {
                    EXPECT_EQ("", run.output) << "nothing printed on a failure";
                }
                if (run.allocations >= 0 && run.allocations < n) {
                    EXPECT_EQ(reference.status, run.status);
                    reachedEnd = true;
                    continue;
                }
                ++n;
            }
        }
        ASSERT_TRUE(reachedEnd);
        std::printf("%s: a fresh program for each of %ld failure points (%ld allocations in all); exit 4 at %ld\n",
                    line.c_str(), n, reference.allocations, outOfMemory);
    }
}

}  // namespace
}  // namespace kelvo_test
