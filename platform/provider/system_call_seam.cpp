/*
 * Lets a test build make chosen system calls fail: a test stores a pointer to one failure, and
 * each query compares its call kind and full path with that entry, giving the errno or 0. Without
 * KELVO_TEST_SEAM nothing below is compiled.
 */
#include "platform/provider/system_call_seam.h"

#if defined(KELVO_TEST_SEAM)
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace kelvo_com {

namespace {

// Lock-free, so that a process forked while a test changes it cannot block.
std::atomic<const SystemCallFailure*> g_failure{nullptr};

// The absolute path of path relative to folder, without a trailing "/.".
std::string FullPath(int folder, const char* path) {
    std::string full;
    if (path[0] != '/' && folder != AT_FDCWD) {
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
        char target[PATH_MAX];
        // readlink adds no terminating NUL, so the text is taken by its length; when it fails, the
        // path is joined to a bare slash.
        const ssize_t length = ::readlink(link, target, sizeof target);
        if (length > 0) full.assign(target, static_cast<size_t>(length));
        full += '/';
    }
    full += path;
    while (full.size() >= 2 && full.compare(full.size() - 2, 2, "/.") == 0) full.resize(full.size() - 2);
    return full;
}

bool EndsWithComponents(const std::string& path, const char* suffix) {
    const size_t length = std::strlen(suffix);
    if (length == 0 || path.size() < length || path.compare(path.size() - length, length, suffix) != 0) return false;
    // The match must start at a component: "eth0/address" fits "/sys/class/net/eth0/address" but
    // not "/sys/class/net/veth0/address".
    return path.size() == length || path[path.size() - length - 1] == '/';
}

}  // namespace

int InjectedSystemCallError(SystemCall call, int folder, const char* path) {
    const SystemCallFailure* failure = g_failure.load();
    if (failure == nullptr || failure->call != call) return 0;
    return EndsWithComponents(FullPath(folder, path), failure->pathSuffix) ? failure->error : 0;
}

void SetSystemCallFailure(const SystemCallFailure* failure) { g_failure.store(failure); }

}  // namespace kelvo_com
#endif
