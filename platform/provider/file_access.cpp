#include "platform/provider/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/provider/interrupted_calls.h"
#include "platform/provider/system_call_seam.h"

namespace kelvo_com {

namespace {

// PROC_SUPER_MAGIC and SYSFS_MAGIC of <linux/magic.h>.
constexpr long kProcfsMagic = 0x9fa0;
constexpr long kSysfsMagic = 0x62656572;

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// The kernel's ways of saying that a path leads to nothing: no such entry,
// or a folder on the way that is none. Every other error of a call that
// looks for a path (a refusal, a link loop, a name too long) is a failure:
// a filter or a security module can answer any of them, and an answer it
// made up must not hide a fact.
bool LeadsNowhere(int error) { return error == ENOENT || error == ENOTDIR; }

// The kernel's ways of saying, as a read fails, that a file has no value.
// ENXIO: the wwid of a SCSI disk without a Device Identification page.
bool HasNoValue(int error) {
    switch (error) {
        case EISDIR:
        case EINVAL:
        case ENODATA:
        case EOPNOTSUPP:
        case ENXIO:
            return true;
        default:
            return false;
    }
}

std::string PathText(int folder, const char* path) {
    if (folder == AT_FDCWD || path[0] == '/') return path;
    return "<folder " + std::to_string(folder) + ">/" + path;
}

[[noreturn]] void Fail(const char* call, int error, int folder, const char* path) {
    throw MachineReadFailure(call, error, PathText(folder, path));
}

// Each system call of the tree: through the test build's seam, and made
// again, a few times at most, when a signal interrupted it. On failure errno
// tells why.
int OpenAt(int folder, const char* path, int flags, SystemCall call = SystemCall::Open) {
    return RetryInterrupted([&] {
        if (const int injected = InjectedSystemCallError(call, folder, path)) {
            errno = injected;
            return -1;
        }
        return ::openat(folder, path, flags);
    });
}

ssize_t ReadSome(int fd, void* buffer, std::size_t size, int folder, const char* path) {
    return RetryInterrupted([&]() -> ssize_t {
        if (const int injected = InjectedSystemCallError(SystemCall::Read, folder, path)) {
            errno = injected;
            return -1;
        }
        return ::read(fd, buffer, size);
    });
}

ssize_t ListSome(int fd, void* buffer, std::size_t size, int folder, const char* path) {
    return RetryInterrupted([&]() -> ssize_t {
        if (const int injected = InjectedSystemCallError(SystemCall::List, folder, path)) {
            errno = injected;
            return -1;
        }
        return ::getdents64(fd, buffer, size);
    });
}

// fstat of an open file; it fails only when the call is refused.
void StatOpen(int fd, struct stat* info, int folder, const char* path) {
    if (const int injected = InjectedSystemCallError(SystemCall::Stat, folder, path)) {
        Fail("fstat", injected, folder, path);
    }
    if (::fstat(fd, info) != 0) Fail("fstat", errno, folder, path);
}

// fstatat; false when the path leads nowhere.
bool StatAt(int folder, const char* path, struct stat* info, int flags) {
    int error = InjectedSystemCallError(SystemCall::Stat, folder, path);
    if (error == 0) {
        if (::fstatat(folder, path, info, flags) == 0) return true;
        error = errno;
    }
    if (LeadsNowhere(error)) return false;
    Fail("fstatat", error, folder, path);
}

// Why a file could not be opened to read, when that is no failure: it is
// not there, the kernel keeps it from this process (product_uuid, which
// only root may read), or it is a socket, which no one reads. Each is asked
// of the kernel again another way, so that an error a filter made up for
// the open is not taken for one of them: whether this process may read the
// file is the kernel's own permission check (access(2), which knows the
// process's user namespace and capabilities as the open does), whether it
// is a socket what fstatat says.
bool IsAbsentFile(int error, int folder, const char* path) {
    if (LeadsNowhere(error)) return true;
    if (error != EACCES && error != ENXIO) return false;
    if (InjectedSystemCallError(SystemCall::Stat, folder, path) != 0) return false;
    if (error == EACCES) return ::faccessat(folder, path, R_OK, 0) != 0 && errno == EACCES;
    struct stat info;
    return ::fstatat(folder, path, &info, 0) == 0 && S_ISSOCK(info.st_mode);
}

// Opens a file to read; -1 when it is absent.
int OpenToRead(int folder, const char* path) {
    const int fd = OpenAt(folder, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (!IsAbsentFile(error, folder, path)) Fail("openat", error, folder, path);
    }
    return fd;
}

// A read that failed: absence when the file has no value, else a failure.
std::optional<std::string> ReadFailed(int error, int folder, const char* path) {
    if (HasNoValue(error)) return std::nullopt;
    Fail("read", error, folder, path);
}

}  // namespace

MachineReadFailure::MachineReadFailure(const char* call, int error, const std::string& path)
    : std::runtime_error(std::string(call) + " " + path + ": " + std::strerror(error)), m_error(error) {}

std::optional<std::string> ReadFileAt(int folder, const char* path, std::size_t maxBytes) {
    // Only regular files are read (sysfs and procfs attributes are).
    FileCloser file{OpenToRead(folder, path)};
    if (file.fd < 0) return std::nullopt;
    struct stat info;
    StatOpen(file.fd, &info, folder, path);
    if (!S_ISREG(info.st_mode)) return std::nullopt;

    // A regular file that tells its size ends where a read gives less than
    // asked (a sysfs attribute comes whole with the first read); one that
    // says 0, as procfs files do, ends only with an empty read.
    const bool sized = info.st_size > 0;
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ReadSome(file.fd, chunk, sizeof chunk, folder, path);
        if (got == 0) break;
        if (got < 0) return ReadFailed(errno, folder, path);
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (sized && static_cast<std::size_t>(got) < sizeof chunk) break;
    }
    return bytes;
}

bool IsOnSysfs(int fd) {
    // Only a choice of how to read: a refused fstatfs reads the slower way.
    struct statfs filesystem;
    return ::fstatfs(fd, &filesystem) == 0 && filesystem.f_type == kSysfsMagic;
}

std::optional<std::string> ReadSysfsFileAt(int folder, const char* path, std::size_t maxBytes) {
    // O_NONBLOCK all the same: a file system mounted inside sysfs might hold
    // a fifo.
    FileCloser file{OpenToRead(folder, path)};
    if (file.fd < 0) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ReadSome(file.fd, chunk, sizeof chunk, folder, path);
        if (got < 0) return ReadFailed(errno, folder, path);  // a folder gives EISDIR
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < sizeof chunk) return bytes;
    }
}

bool ReadFilePiecesAt(int folder, const char* path, std::size_t maxBytes, const FilePieceConsumer& consume) {
    FileCloser file{OpenToRead(folder, path)};
    if (file.fd < 0) return false;
    struct stat info;
    StatOpen(file.fd, &info, folder, path);
    if (!S_ISREG(info.st_mode)) return false;
    struct statfs filesystem;
    const bool fromProcfs = ::fstatfs(file.fd, &filesystem) == 0 && filesystem.f_type == kProcfsMagic;

    // procfs writes as much as each read asks for, whole records at a time
    // (a processor of cpuinfo), so the pieces start small and grow: a reader
    // that needs only the first records makes the kernel write little more.
    std::size_t total = 0;
    std::size_t pieceSize = 1024;
    char chunk[16384];
    for (;;) {
        const ssize_t got = ReadSome(file.fd, chunk, pieceSize, folder, path);
        if (pieceSize < sizeof chunk) pieceSize *= 2;
        if (got == 0) return true;
        if (got < 0) return ReadFailed(errno, folder, path).has_value();
        total += static_cast<std::size_t>(got);
        if (total > maxBytes) return false;
        if (!consume(std::string_view(chunk, static_cast<std::size_t>(got)), fromProcfs)) return true;
    }
}

std::optional<std::string> ReadTextAt(int folder, const char* path, std::size_t maxBytes, bool onSysfs) {
    std::optional<std::string> text =
        onSysfs ? ReadSysfsFileAt(folder, path, maxBytes) : ReadFileAt(folder, path, maxBytes);
    if (!text) return text;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
    return text;
}

std::vector<std::string> ListFolderAt(int folder, const char* path) {
    std::vector<std::string> names;
    FileCloser dir{OpenAt(folder, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, SystemCall::List)};
    if (dir.fd < 0) {
        // A folder that is there but may not be listed hides what is in it:
        // that is no absence.
        if (LeadsNowhere(errno)) return names;
        Fail("open folder", errno, folder, path);
    }
    // The entries straight from the kernel, without the stream that
    // opendir would set up around them.
    alignas(8) char buffer[16384];
    for (;;) {
        const ssize_t got = ListSome(dir.fd, buffer, sizeof buffer, folder, path);
        if (got < 0) Fail("getdents64", errno, folder, path);
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            const dirent64* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool ExistsAt(int folder, const char* path) {
    struct stat info;
    return StatAt(folder, path, &info, 0);
}

bool IsFolderAt(int folder, const char* path) {
    struct stat info;
    return StatAt(folder, path, &info, 0) && S_ISDIR(info.st_mode);
}

bool IsLinkAt(int folder, const char* path) {
    struct stat info;
    return StatAt(folder, path, &info, AT_SYMLINK_NOFOLLOW) && S_ISLNK(info.st_mode);
}

std::optional<std::string> PathOfDescriptor(int fd) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    ssize_t length = -1;
    int error = InjectedSystemCallError(SystemCall::ReadLink, fd, ".");
    if (error == 0) {
        length = ::readlink(link, path, sizeof path);
        if (length < 0) error = errno;
    }
    // Without procfs the kernel cannot tell, and the caller walks the links.
    if (length < 0 && !LeadsNowhere(error)) Fail("readlink", error, AT_FDCWD, link);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path || path[0] != '/') return std::nullopt;
    return std::string(path, static_cast<std::size_t>(length));
}

std::optional<std::string> RealPathOf(const char* path) {
    char resolved[PATH_MAX];
    int error = InjectedSystemCallError(SystemCall::ReadLink, AT_FDCWD, path);
    if (error == 0) {
        if (::realpath(path, resolved) != nullptr) return std::string(resolved);
        error = errno;
    }
    if (LeadsNowhere(error)) return std::nullopt;
    Fail("realpath", error, AT_FDCWD, path);
}

int OpenFolderAt(int folder, const char* path) {
    const int fd = OpenAt(folder, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && !LeadsNowhere(errno)) Fail("open folder", errno, folder, path);
    return fd;
}

int OpenPathAt(int folder, const char* path) {
    const int fd = OpenAt(folder, path, O_PATH | O_CLOEXEC);
    if (fd < 0 && !LeadsNowhere(errno)) Fail("open", errno, folder, path);
    return fd;
}

}  // namespace kelvo_com
