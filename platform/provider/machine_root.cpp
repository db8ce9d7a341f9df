#include "platform/provider/machine_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace kelvo_com {

namespace {

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string WithoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string JoinPath(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (name.empty()) return base;
    return base.back() == '/' ? base + name : base + "/" + name;
}

MachineRoot::MachineRoot(std::string root) : m_root(WithoutTrailingSlashes(std::move(root))) {}

std::string MachineRoot::Path(const std::string& relative) const {
    std::string path = m_root;
    path += '/';
    path += relative;
    return path;
}

std::optional<std::string> MachineRoot::ReadBytes(const std::string& relative, std::size_t maxBytes) const {
    // Non-blocking, so that a fifo in a tree cannot hang the query; only
    // regular files are read (sysfs and procfs attributes are regular).
    FileCloser file{::open(Path(relative).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) return std::nullopt;
    struct stat info;
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) return std::nullopt;  // sysfs reports a failing attribute this way
        if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) return std::nullopt;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::optional<std::string> MachineRoot::ReadText(const std::string& relative, std::size_t maxBytes) const {
    std::optional<std::string> text = ReadBytes(relative, maxBytes);
    if (!text) return text;
    while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
    return text;
}

std::vector<std::string> MachineRoot::List(const std::string& relative) const {
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirCloser> dir(::opendir(Path(relative).c_str()));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool MachineRoot::Exists(const std::string& relative) const {
    struct stat info;
    return ::stat(Path(relative).c_str(), &info) == 0;
}

bool MachineRoot::IsDirectory(const std::string& relative) const {
    struct stat info;
    return ::stat(Path(relative).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MachineRoot::IsLink(const std::string& relative) const {
    struct stat info;
    return ::lstat(Path(relative).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::optional<std::string> MachineRoot::Resolve(const std::string& relative) const {
    char resolved[PATH_MAX];
    if (::realpath(Path(relative).c_str(), resolved) == nullptr) return std::nullopt;
    char rootResolved[PATH_MAX];
    if (::realpath(m_root.empty() ? "/" : m_root.c_str(), rootResolved) == nullptr) return std::nullopt;

    const std::string path = resolved;
    const std::string base = WithoutTrailingSlashes(rootResolved);
    if (path == base) return std::string();
    if (path.compare(0, base.size() + 1, base + "/") != 0) return std::nullopt;
    return path.substr(base.size() + 1);
}

}  // namespace kelvo_com
