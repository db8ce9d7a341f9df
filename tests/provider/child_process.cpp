#include "tests/provider/child_process.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kelvo_test {

namespace {

constexpr int kCannotSetUp = 100;
constexpr int kBodyThrew = 101;

bool DropToNobody() {
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    if (::geteuid() != 0) return true;  // already without root's rights
    return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// The highest descriptor open now, plus one: a limit there leaves none free.
// Descriptors at or above the limit in force are not the process's own (a
// tool such as valgrind keeps its own there), and the limit may not rise.
bool UseUpDescriptors() {
    rlimit current{};
    if (::getrlimit(RLIMIT_NOFILE, &current) != 0) return false;
    int highest = 2;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds)) {
            const long fd = std::atol(entry->d_name);
            if (fd > highest && static_cast<rlim_t>(fd) < current.rlim_cur) highest = static_cast<int>(fd);
        }
        ::closedir(fds);
    }
    // Descriptors up to the limit that are still free are taken, so that
    // none is left below it either.
    // The soft limit alone: the hard one is not the child's to change (and
    // valgrind refuses that).
    const rlimit limit{static_cast<rlim_t>(highest + 1), current.rlim_max};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    while (::dup(0) >= 0) {
    }
    return true;
}

}  // namespace

std::optional<int> RunInChild(ChildSetting setting, const std::function<int()>& body, std::string* reason) {
    // The answer comes through a pipe rather than the exit status, which a
    // tool the suite runs under (valgrind, when it found an error before the
    // fork) may put in place of the child's.
    int answerPipe[2];
    if (::pipe(answerPipe) != 0) {
        *reason = "no pipe";
        return std::nullopt;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(answerPipe[0]);
        ::close(answerPipe[1]);
        *reason = "cannot fork";
        return std::nullopt;
    }
    if (child == 0) {
        ::close(answerPipe[0]);
        // Without descriptors the body runs a second time: what the process
        // sets up on first use (the sanitizers' type caches, which need a
        // pipe to fill) is then in place.
        if (setting == ChildSetting::NoFreeDescriptor) {
            try {
                body();
            } catch (...) {
            }
        }
        const bool ready = setting == ChildSetting::AsNobody ? DropToNobody() : UseUpDescriptors();
        int answer = kCannotSetUp;
        if (ready) {
            answer = kBodyThrew;
            try {
                answer = body();
            } catch (...) {
            }
        }
        const bool sent = ::write(answerPipe[1], &answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
        ::_exit(sent ? 0 : 1);
    }
    ::close(answerPipe[1]);
    int answer = -1;
    const bool received = ::read(answerPipe[0], &answer, sizeof answer) == static_cast<ssize_t>(sizeof answer);
    ::close(answerPipe[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || !received) {
        *reason = "the child did not run to its end";
        return std::nullopt;
    }
    if (answer == kCannotSetUp) {
        *reason = setting == ChildSetting::AsNobody ? "cannot drop to user nobody" : "cannot lower the descriptor limit";
        return std::nullopt;
    }
    if (answer == kBodyThrew) {
        *reason = "the child's test threw";
        return std::nullopt;
    }
    return answer;
}

}  // namespace kelvo_test
