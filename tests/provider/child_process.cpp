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
bool UseUpDescriptors() {
    int highest = 2;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            if (fd > highest) highest = fd;
        }
        ::closedir(fds);
    }
    // Descriptors up to the limit that are still free are taken, so that
    // none is left below it either.
    const rlimit limit{static_cast<rlim_t>(highest + 1), static_cast<rlim_t>(highest + 1)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    while (::dup(0) >= 0) {
    }
    return true;
}

}  // namespace

std::optional<int> RunInChild(ChildSetting setting, const std::function<int()>& body, std::string* reason) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        *reason = "cannot fork";
        return std::nullopt;
    }
    if (child == 0) {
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
        if (!ready) ::_exit(kCannotSetUp);
        int status = kBodyThrew;
        try {
            status = body();
        } catch (...) {
        }
        ::_exit(status);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        *reason = "the child did not run to its end";
        return std::nullopt;
    }
    const int code = WEXITSTATUS(status);
    if (code == kCannotSetUp) {
        *reason = setting == ChildSetting::AsNobody ? "cannot drop to user nobody" : "cannot lower the descriptor limit";
        return std::nullopt;
    }
    if (code == kBodyThrew) {
        *reason = "the child's test threw";
        return std::nullopt;
    }
    return code;
}

}  // namespace kelvo_test
