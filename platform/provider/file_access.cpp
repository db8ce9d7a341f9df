#include "platform/provider/file_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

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

}  // namespace

std::optional<std::string> ReadFileAt(int folder, const char* path, std::size_t maxBytes) {
    // Only regular files are read (sysfs and procfs attributes are).
    FileCloser file{::openat(folder, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) return std::nullopt;
    struct stat info;
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

    // A regular file that tells its size ends where a read gives less than
    // asked (a sysfs attribute comes whole with the first read); one that
    // says 0, as procfs files do, ends only with an empty read.
    const bool sized = info.st_size > 0;
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) return std::nullopt;  // sysfs reports a failing attribute this way
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (sized && static_cast<std::size_t>(got) < sizeof chunk) break;
    }
    return bytes;
}

bool IsOnSysfs(int fd) {
    struct statfs filesystem;
    return ::fstatfs(fd, &filesystem) == 0 && filesystem.f_type == kSysfsMagic;
}

std::optional<std::string> ReadSysfsFileAt(int folder, const char* path, std::size_t maxBytes) {
    // O_NONBLOCK all the same: a file system mounted inside sysfs might hold
    // a fifo.
    FileCloser file{::openat(folder, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
        if (got < 0) return std::nullopt;  // a folder, or a failing attribute
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < sizeof chunk) return bytes;
    }
}

bool ReadFilePiecesAt(int folder, const char* path, std::size_t maxBytes, const FilePieceConsumer& consume) {
    FileCloser file{::openat(folder, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) return false;
    struct stat info;
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    struct statfs filesystem;
    const bool fromProcfs = ::fstatfs(file.fd, &filesystem) == 0 && filesystem.f_type == kProcfsMagic;

    // procfs writes as much as each read asks for, whole records at a time
    // (a processor of cpuinfo), so the pieces start small and grow: a reader
    // that needs only the first records makes the kernel write little more.
    std::size_t total = 0;
    std::size_t pieceSize = 1024;
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk, pieceSize);
        if (pieceSize < sizeof chunk) pieceSize *= 2;
        if (got == 0) return true;
        if (got < 0) return false;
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
    FileCloser dir{::openat(folder, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) return names;
    // The entries straight from the kernel, without the stream that
    // opendir would set up around them.
    alignas(8) char buffer[16384];
    for (;;) {
        const ssize_t got = ::getdents64(dir.fd, buffer, sizeof buffer);
        if (got <= 0) break;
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
    return ::fstatat(folder, path, &info, 0) == 0;
}

bool IsFolderAt(int folder, const char* path) {
    struct stat info;
    return ::fstatat(folder, path, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

bool IsLinkAt(int folder, const char* path) {
    struct stat info;
    return ::fstatat(folder, path, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

std::optional<std::string> PathOfDescriptor(int fd) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path || path[0] != '/') return std::nullopt;
    return std::string(path, static_cast<std::size_t>(length));
}

int OpenFolderAt(int folder, const char* path) {
    return ::openat(folder, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace kelvo_com
