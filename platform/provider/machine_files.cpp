#include "platform/provider/machine_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace kelvo_com {

namespace {

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

MachineFileAnswer Answer(MachineFileOutcome outcome, int error = 0) {
    MachineFileAnswer answer;
    answer.outcome = outcome;
    answer.error = error;
    return answer;
}

// What an errno says about the path: nothing there (a missing entry, a
// folder on the way that is none, a link that leads nowhere or round in a
// loop), access refused, or a failure that tells nothing about the file.
MachineFileAnswer AnswerOfError(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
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

MachineFileAnswer ReadRegularFile(const std::string& path, std::size_t maxBytes) {
    // The kind first, so that no fifo or device is ever opened.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return AnswerOfError(errno);
    if (!S_ISREG(info.st_mode)) return Answer(MachineFileOutcome::NotReadable);
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) return AnswerOfError(errno);
    if (::fstat(file.fd, &info) != 0) return AnswerOfError(errno);
    if (!S_ISREG(info.st_mode)) return Answer(MachineFileOutcome::NotReadable);

    // One byte past the bound tells that there is more.
    std::string bytes;
    char chunk[4096];
    while (bytes.size() <= maxBytes) {
        const std::size_t want = std::min(sizeof chunk, maxBytes + 1 - bytes.size());
        const ssize_t got = ::read(file.fd, chunk, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Answer(MachineFileOutcome::Failed, errno);
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return Found(std::move(bytes), maxBytes);
}

MachineFileAnswer ReadLink(const std::string& path, std::size_t maxBytes) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0) {
        if (errno == EINVAL) return Answer(MachineFileOutcome::NotReadable);  // no link
        return AnswerOfError(errno);
    }
    return Found(std::string(target, static_cast<std::size_t>(length)), maxBytes);
}

MachineFileAnswer ListFolder(const std::string& path, std::size_t maxBytes) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return AnswerOfError(errno);
    if (!S_ISDIR(info.st_mode)) return Answer(MachineFileOutcome::NotReadable);
    Descriptor folder{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0) return AnswerOfError(errno);

    std::vector<std::string> names;
    std::size_t total = 0;
    alignas(8) char buffer[16384];
    for (;;) {
        const ssize_t got = ::getdents64(folder.fd, buffer, sizeof buffer);
        if (got < 0) return Answer(MachineFileOutcome::Failed, errno);
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            const dirent64* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
            names.emplace_back(name);
            total += names.back().size() + 1;
            // A folder of any size costs no more than its bound: the
            // listing stops once past it, and truncated then says that
            // names are missing.
            if (total > maxBytes + 1) break;
        }
        if (total > maxBytes + 1) break;
    }
    std::sort(names.begin(), names.end());
    std::string bytes;
    for (const std::string& name : names) {
        bytes += name;
        bytes += '\0';
    }
    return Found(std::move(bytes), maxBytes);
}

}  // namespace

MachineFileAnswer LookAtMachineTree(const MachineRoot& root, const MachineFileRequest& request) {
    const std::string path = root.Path(request.path);
    switch (request.look) {
        case MachineFileLook::Exists: {
            struct stat info;
            if (::stat(path.c_str(), &info) != 0) return AnswerOfError(errno);
            return Answer(MachineFileOutcome::Found);
        }
        case MachineFileLook::Read:
            return ReadRegularFile(path, request.maxBytes);
        case MachineFileLook::ReadLink:
            return ReadLink(path, request.maxBytes);
        case MachineFileLook::List:
            return ListFolder(path, request.maxBytes);
    }
    return Answer(MachineFileOutcome::Failed, EINVAL);
}

}  // namespace kelvo_com
