// Times GetMacIDBuf on machines of 100, 1,000 and 8,000 network interfaces
// against the least reading of the same facts (ReadDirectMacList), and
// prints the ratio at each count, of wall time and of user time (the
// kernel's reading of sysfs, which both share, takes most of the wall time;
// the call's own work shows in user time): what the call costs beyond
// reading the interfaces must grow no faster than their number, so the
// ratio must not rise with the count.
//
// The interfaces are veth pairs with set addresses, all up, in a network
// namespace of the benchmark's own (ip netns add, removed at the end); each
// count is measured by this program run again inside it (ip netns exec,
// which mounts the namespace's own sysfs), and checks first that the call's
// text is the least reading's. Where the machine allows no network
// namespace, or has no iproute2, it says so and measures nothing. Needs the
// rights to make a namespace (root, or CAP_SYS_ADMIN and CAP_NET_ADMIN).
//
//   mac_list_bench [benchmark options]
//
// Measure in an optimised build (-DCMAKE_BUILD_TYPE=Release).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/median_time_reporter.h"
#include "bench/hardware_id/direct_identity.h"
#include "exports/kelvo.h"

extern char** environ;

namespace {

const char kExportName[] = "GetMacIDBuf";
const char kDirectName[] = "ReadDirectMacList/OpenFolders";
const char kInsideOption[] = "--inside-namespace";
const int kCounts[] = {100, 1000, 8000};

// ---------------------------------------------------------------- inside

// Room for the MAC list of every interface the benchmark makes.
constexpr KELVO_SIZE kListSize = 20 * 65536;

// The processor time this thread spent in user mode, in milliseconds: where
// the call's own work shows, apart from the kernel's reading of sysfs,
// which both readings share and which dominates their wall time.
double UserMilliseconds() {
    struct rusage usage;
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) * 1e3 + static_cast<double>(usage.ru_utime.tv_usec) / 1e3;
}

constexpr char kUserCounter[] = "user_ms";

template <typename Body>
void TimeWithUserTime(benchmark::State& state, Body body) {
    const double start = UserMilliseconds();
    for (auto _ : state) body();
    state.counters[kUserCounter] = benchmark::Counter(UserMilliseconds() - start, benchmark::Counter::kAvgIterations);
}

void TimeExport(benchmark::State& state) {
    static std::vector<char> buffer(kListSize);
    TimeWithUserTime(state, [&] {
        KELVO_SIZE size = kListSize;
        const int result = GetMacIDBuf(buffer.data(), &size);
        if (result != KELVO_OK) state.SkipWithError("GetMacIDBuf failed");
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    });
}

void TimeDirect(benchmark::State& state) {
    static auto list = std::make_unique<DirectMacList>();
    TimeWithUserTime(state, [&] {
        ReadDirectMacList(FileAccess::OpenFolders, list.get());
        benchmark::DoNotOptimize(*list);
        benchmark::ClobberMemory();
    });
}

// The median reporter, keeping each benchmark's user time per iteration too.
class UserTimeReporter : public MedianTimeReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            const auto counter = run.counters.find(kUserCounter);
            if (run.error_occurred || counter == run.counters.end()) continue;
            const bool bMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !bMedian) continue;
            double& nUser = m_user[run.run_name.function_name];
            if (bMedian || nUser == 0.0) nUser = counter->second.value;
        }
        MedianTimeReporter::ReportRuns(reports);
    }
    double User(const std::string& function) const {
        const auto found = m_user.find(function);
        return found == m_user.end() ? 0.0 : found->second;
    }

private:
    std::map<std::string, double> m_user;
};

// The call's text is the least reading's, with every interface in it.
bool SameList(int count) {
    std::vector<char> buffer(kListSize);
    KELVO_SIZE size = kListSize;
    if (GetMacIDBuf(buffer.data(), &size) != KELVO_OK) {
        std::fprintf(stderr, "GetMacIDBuf failed\n");
        return false;
    }
    auto list = std::make_unique<DirectMacList>();
    if (!ReadDirectMacList(FileAccess::OpenFolders, list.get())) {
        std::fprintf(stderr, "the least reading failed\n");
        return false;
    }
    if (std::strcmp(buffer.data(), list->text) != 0 || list->count != static_cast<std::size_t>(count)) {
        std::fprintf(stderr, "GetMacIDBuf gives %zu bytes, the least reading %zu addresses of %d\n",
                     std::strlen(buffer.data()), list->count, count);
        return false;
    }
    return true;
}

int RunInside(int count, int argc, char** argv) {
    if (!SameList(count)) return 1;
    benchmark::RegisterBenchmark(kExportName, TimeExport)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(kDirectName, TimeDirect)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    UserTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double nExport = reporter.Time(kExportName);
    const double nDirect = reporter.Time(kDirectName);
    const double nExportUser = reporter.User(kExportName);
    const double nDirectUser = reporter.User(kDirectName);
    benchmark::Shutdown();
    if (nExport == 0.0 || nDirect == 0.0 || nDirectUser == 0.0) return 1;
    // What the outside run reads: the count, the two ratios, the four times.
    std::printf("ratios %d %.4f %.4f (wall %.3f / %.3f ms, user %.3f / %.3f ms)\n", count, nExport / nDirect,
                nExportUser / nDirectUser, nExport, nDirect, nExportUser, nDirectUser);
    return 0;
}

// ---------------------------------------------------------------- outside

// Runs argv; its exit status, -1 when it could not run. Its output goes to
// *output when given, else to this program's.
int Run(const std::vector<std::string>& argv, std::string* output = nullptr) {
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        if (::pipe(pipeFds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        ::close(pipeFds[1]);
        char chunk[4096];
        for (ssize_t n; spawned == 0 && (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
            output->append(chunk, static_cast<std::size_t>(n));
            std::fwrite(chunk, 1, static_cast<std::size_t>(n), stdout);
        }
        ::close(pipeFds[0]);
    }
    if (spawned != 0) return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The benchmark's namespace, removed however the program ends normally.
class Namespace {
public:
    Namespace() : m_name("kelvo-mac-bench-" + std::to_string(::getpid())) {}
    ~Namespace() {
        if (m_made) Run({"ip", "netns", "del", m_name});
    }
    bool Make() { return m_made = Run({"ip", "netns", "add", m_name}) == 0; }
    const std::string& Name() const { return m_name; }

    // Veth pairs until the namespace has `count` interfaces besides lo, each
    // with an address of its own, set (addr_assign_type 3), and up.
    bool GrowTo(int count) {
        const std::string batch = "/tmp/" + m_name + ".batch";
        {
            std::ofstream out(batch);
            for (; m_interfaces + 2 <= count; m_interfaces += 2) {
                const int pair = m_interfaces / 2;
                char a[32], b[32];
                std::snprintf(a, sizeof a, "02:4b:%02x:%02x:00:01", (pair >> 8) & 0xFF, pair & 0xFF);
                std::snprintf(b, sizeof b, "02:4b:%02x:%02x:00:02", (pair >> 8) & 0xFF, pair & 0xFF);
                out << "link add ka" << pair << " address " << a << " type veth peer name kb" << pair << " address "
                    << b << "\n";
                out << "link set ka" << pair << " up\nlink set kb" << pair << " up\n";
            }
        }
        const bool made = Run({"ip", "-netns", m_name, "-batch", batch}) == 0;
        std::remove(batch.c_str());
        return made && m_interfaces == count;
    }

private:
    std::string m_name;
    bool m_made = false;
    int m_interfaces = 0;
};

int RunOutside(const char* self, int argc, char** argv) {
    if (Run({"sh", "-c", "command -v ip >/dev/null"}) != 0) {
        std::printf("mac_list_bench: no iproute2 (ip) here; nothing measured\n");
        return 0;
    }
    Namespace space;
    if (!space.Make()) {
        std::printf("mac_list_bench: this machine allows no network namespace here; nothing measured\n");
        return 0;
    }
    std::vector<double> ratios;
    std::vector<double> userRatios;
    for (int count : kCounts) {
        if (!space.GrowTo(count)) {
            std::fprintf(stderr, "mac_list_bench: could not make %d interfaces\n", count);
            return 1;
        }
        std::printf("---- %d interfaces\n", count);
        std::fflush(stdout);
        std::vector<std::string> command = {"ip", "netns", "exec", space.Name(), self, kInsideOption,
                                            std::to_string(count)};
        for (int i = 1; i < argc; ++i) command.push_back(argv[i]);
        std::string output;
        if (Run(command, &output) != 0) return 1;
        const std::size_t at = output.find("ratios ");
        int counted = 0;
        double ratio = 0.0;
        double userRatio = 0.0;
        if (at == std::string::npos ||
            std::sscanf(output.c_str() + at, "ratios %d %lf %lf", &counted, &ratio, &userRatio) != 3 ||
            counted != count) {
            return 1;
        }
        ratios.push_back(ratio);
        userRatios.push_back(userRatio);
    }

    // The bar is on wall time, what a host waits: no count's ratio above the
    // smallest count's by more than a fifth, where timing noise lies. User
    // time is shown beside it; the kernel's tick-based accounting makes it
    // the noisier of the two on a busy machine.
    bool flat = true;
    for (const auto* series : {&ratios, &userRatios}) {
        std::printf("\nGetMacIDBuf / least reading, %s time:", series == &ratios ? "wall" : "user");
        for (std::size_t i = 0; i < series->size(); ++i) {
            std::printf(" %.2fx at %d", (*series)[i], kCounts[i]);
            if (series == &ratios) flat = flat && (*series)[i] <= series->front() * 1.2;
        }
    }
    std::printf("\nthe wall-time ratio %s with the count\n", flat ? "does not rise" : "RISES");
    return flat ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], kInsideOption) == 0) {
        const int count = std::atoi(argv[2]);
        argv[2] = argv[0];
        return RunInside(count, argc - 2, argv + 2);
    }
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';
    return RunOutside(self, argc, argv);
}
