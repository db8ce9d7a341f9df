#include "platform/provider/machine_files.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/provider/file_access.h"
#include "platform/provider/interrupted_calls.h"
#include "platform/provider/system_call_seam.h"

namespace kelvo_com {

namespace {

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The calls of a look, each through the test build's seam of system calls
// (system_call_seam.h) as the provider's other reads are, and each made
// again, a few times at most, when a signal interrupts it. -1 with errno set
// on failure.
int Stat(const std::string& path, struct stat* info) {
    if (const int injected = InjectedSystemCallError(SystemCall::Stat, AT_FDCWD, path.c_str())) {
        errno = injected;
        return -1;
    }
    return ::stat(path.c_str(), info);
}

int Open(const std::string& path, int flags, SystemCall call) {
    return RetryInterrupted([&] {
        if (const int injected = InjectedSystemCallError(call, AT_FDCWD, path.c_str())) {
            errno = injected;
            return -1;
        }
        return ::open(path.c_str(), flags);
    });
}

ssize_t ReadSome(int fd, char* buffer, std::size_t size, const std::string& path) {
    return RetryInterrupted([&]() -> ssize_t {
        if (const int injected = InjectedSystemCallError(SystemCall::Read, AT_FDCWD, path.c_str())) {
            errno = injected;
            return -1;
        }
        return ::read(fd, buffer, size);
    });
}

ssize_t LinkTarget(const std::string& path, char* target, std::size_t size) {
    if (const int injected = InjectedSystemCallError(SystemCall::ReadLink, AT_FDCWD, path.c_str())) {
        errno = injected;
        return -1;
    }
    return ::readlink(path.c_str(), target, size);
}

MachineFileAnswer Answer(MachineFileOutcome outcome, int error = 0) {
    MachineFileAnswer answer;
    answer.outcome = outcome;
    answer.error = error;
    return answer;
}

// What an errno says about the path: nothing there (a missing entry, a
// folder on the way that is none), access refused, or a failure that tells
// nothing about the file (a link loop among them, which a filter can answer
// as easily as the kernel).
MachineFileAnswer AnswerOfError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return Answer(MachineFileOutcome::Absent);
        case EACCES:
        case EPERM:
            return Answer(MachineFileOutcome::Denied, error);
        default:
            return Answer(MachineFileOutcome::Failed, error);
    }
}

MachineFileAnswer Found(std::string bytes, std::size_t maxBytes) {
    MachineFileAnswer answer = Answer(MachineFileOutcome::Found);
    if (bytes.size() > maxBytes) {
        bytes.resize(maxBytes);
        answer.truncated = true;
    }
    answer.bytes = std::move(bytes);
    return answer;
}

// What the kernel tells of an open file: its file system, inode and mount.
// false with errno set when it cannot tell.
bool IdentifyDescriptor(int fd, const std::string& path, MachineFileIdentity* identity) {
    if (const int injected = InjectedSystemCallError(SystemCall::Stat, AT_FDCWD, path.c_str())) {
        errno = injected;
        return false;
    }
    struct statfs filesystem;
    struct stat info;
    if (::fstatfs(fd, &filesystem) != 0 || ::fstat(fd, &info) != 0) return false;
    identity->fileSystem = static_cast<unsigned long long>(filesystem.f_type);
    identity->inode = info.st_ino;
    struct statx extended;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &extended) == 0 && (extended.stx_mask & STATX_MNT_ID) != 0) {
        identity->hasMountId = true;
        identity->mountId = extended.stx_mnt_id;
    }
    return true;
}

MachineFileAnswer ReadRegularFile(const std::string& path, std::size_t maxBytes, bool identify) {
    // Opened without blocking, so that a fifo cannot hang the look, and
    // read only when it is a regular file.
    Descriptor file{Open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, SystemCall::Open)};
    if (file.fd < 0) {
        // A socket (ENXIO) or a device without its driver (ENODEV) is no
        // file to read.
        return errno == ENXIO || errno == ENODEV ? Answer(MachineFileOutcome::NotReadable) : AnswerOfError(errno);
    }
    struct stat info;
    if (const int injected = InjectedSystemCallError(SystemCall::Stat, AT_FDCWD, path.c_str())) {
        return AnswerOfError(injected);
    }
    if (::fstat(file.fd, &info) != 0) return AnswerOfError(errno);
    if (!S_ISREG(info.st_mode)) return Answer(MachineFileOutcome::NotReadable);
    MachineFileIdentity identity;
    if (identify && !IdentifyDescriptor(file.fd, path, &identity)) return AnswerOfError(errno);

    // One byte past the bound tells that there is more.
    std::string bytes;
    char chunk[4096];
    while (bytes.size() <= maxBytes) {
        const std::size_t want = std::min(sizeof chunk, maxBytes + 1 - bytes.size());
        const ssize_t got = ReadSome(file.fd, chunk, want, path);
        if (got < 0) return Answer(MachineFileOutcome::Failed, errno);
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    MachineFileAnswer answer = Found(std::move(bytes), maxBytes);
    answer.identity = identity;
    return answer;
}

MachineFileAnswer ReadLink(const std::string& path, std::size_t maxBytes) {
    char target[PATH_MAX];
    const ssize_t length = LinkTarget(path, target, sizeof target);
    if (length < 0) {
        if (errno == EINVAL) return Answer(MachineFileOutcome::NotReadable);  // no link
        return AnswerOfError(errno);
    }
    return Found(std::string(target, static_cast<std::size_t>(length)), maxBytes);
}

MachineFileAnswer ListFolder(const std::string& path, std::size_t maxBytes) {
    struct stat info;
    if (Stat(path, &info) != 0) return AnswerOfError(errno);
    if (!S_ISDIR(info.st_mode)) return Answer(MachineFileOutcome::NotReadable);
    // The provider's own listing, whose failures it throws.
    std::vector<std::string> names;
    try {
        names = ListFolderAt(AT_FDCWD, path.c_str());
    } catch (const MachineReadFailure& failure) {
        return AnswerOfError(failure.Error());
    }
    std::string bytes;
    for (const std::string& name : names) {
        if (bytes.size() > maxBytes) break;
        bytes += name;
        bytes += '\0';
    }
    return Found(std::move(bytes), maxBytes);
}

MachineFileAnswer IdentityOf(const std::string& path) {
    // O_PATH reads nothing and follows the links, procfs' own among them:
    // proc/self/ns/user opens onto the namespace's file in nsfs.
    Descriptor file{Open(path, O_PATH | O_CLOEXEC, SystemCall::Open)};
    if (file.fd < 0) return AnswerOfError(errno);
    MachineFileAnswer answer = Answer(MachineFileOutcome::Found);
    if (!IdentifyDescriptor(file.fd, path, &answer.identity)) return AnswerOfError(errno);
    return answer;
}

}  // namespace

MachineFileAnswer LookAtMachineTree(const MachineRoot& root, const MachineFileRequest& request) {
    const std::string path = root.Path(request.path);
    switch (request.look) {
        case MachineFileLook::Exists: {
            struct stat info;
            if (Stat(path, &info) != 0) return AnswerOfError(errno);
            return Answer(MachineFileOutcome::Found);
        }
        case MachineFileLook::Read:
            return ReadRegularFile(path, request.maxBytes, request.identify);
        case MachineFileLook::ReadLink:
            return ReadLink(path, request.maxBytes);
        case MachineFileLook::List:
            return ListFolder(path, request.maxBytes);
        case MachineFileLook::Identity:
            return IdentityOf(path);
    }
    return Answer(MachineFileOutcome::Failed, EINVAL);
}

}  // namespace kelvo_com
