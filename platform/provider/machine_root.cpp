/*
 * Turns paths relative to the root into absolute ones and hands them to the helpers of
 * file_access.h. The only state is the root's text, so each call walks its path afresh. Resolve
 * works the other way: it takes a path with its links followed and cuts the root off again through
 * RelativeToRoot.
 */
#include "platform/provider/machine_root.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/ascii_text.h"
#include "platform/provider/file_access.h"

namespace kelvo_com {

namespace {

// "/srv/tree/" becomes "/srv/tree" and "/" becomes empty, so Path can add its own slash and "/"
// with "sys" gives "/sys", not "//sys".
std::string WithoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// An empty side adds no slash. Only the end of base is checked: "a/" and "b" give "a/b", but "a"
// and "/b" give "a//b".
std::string JoinPath(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (name.empty()) return base;
    return base.back() == '/' ? base + name : base + "/" + name;
}

// An empty root therefore means the same as "/", not the working folder.
MachineRoot::MachineRoot(std::string root) : m_root(WithoutTrailingSlashes(std::move(root))) {}

std::string MachineRoot::Path(const std::string& relative) const {
    std::string path = m_root;
    path += '/';
    path += relative;
    return path;
}

std::optional<std::string> MachineRoot::ReadBytes(const std::string& relative, std::size_t maxBytes) const {
    return ReadFileAt(AT_FDCWD, Path(relative).c_str(), maxBytes);
}

bool MachineRoot::ReadPieces(const std::string& relative, std::size_t maxBytes,
                             const FilePieceConsumer& consume) const {
    return ReadFilePiecesAt(AT_FDCWD, Path(relative).c_str(), maxBytes, consume);
}

std::optional<std::string> MachineRoot::ReadText(const std::string& relative, std::size_t maxBytes) const {
    return ReadTextAt(AT_FDCWD, Path(relative).c_str(), maxBytes);
}

std::vector<std::string> MachineRoot::List(const std::string& relative) const {
    return ListFolderAt(AT_FDCWD, Path(relative).c_str());
}

MachineFolder MachineRoot::Folder(const std::string& relative) const {
    return MachineFolder::Open(AT_FDCWD, Path(relative).c_str());
}

bool MachineRoot::Exists(const std::string& relative) const { return ExistsAt(AT_FDCWD, Path(relative).c_str()); }

bool MachineRoot::IsDirectory(const std::string& relative) const {
    return IsFolderAt(AT_FDCWD, Path(relative).c_str());
}

bool MachineRoot::IsLink(const std::string& relative) const { return IsLinkAt(AT_FDCWD, Path(relative).c_str()); }

std::optional<std::string> MachineRoot::Resolve(const std::string& relative) const {
    // The kernel names an open path with its links followed in one step;
    // realpath walks the links one readlink at a time.
    std::optional<std::string> resolved;
    {
        // The inner block closes the descriptor before the slower fallback runs. The closer is
        // made after the test for failure, so it never holds a negative number.
        const int fd = OpenPathAt(AT_FDCWD, Path(relative).c_str());
        if (fd < 0) return std::nullopt;
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        resolved = PathOfDescriptor(fd);
    }
    // Reached when the path could be opened but the kernel gave no name for the descriptor.
    if (!resolved) resolved = RealPathOf(Path(relative).c_str());
    if (!resolved) return std::nullopt;
    return RelativeToRoot(*resolved);
}

std::optional<std::string> MachineRoot::Resolve(const MachineFolder& folder) const {
    const std::optional<std::string> resolved = folder.RealPath();
    if (!resolved) return std::nullopt;
    return RelativeToRoot(*resolved);
}

std::optional<std::string> MachineRoot::RelativeToRoot(const std::string& resolved) const {
    std::string base;
    if (!m_root.empty()) {
        // The root may itself lead through links, so it is resolved too: with a root "/tmp/t"
        // linking to "/data/t", the path "/data/t/sys" matches only against "/data/t".
        const std::optional<std::string> rootResolved = RealPathOf(m_root.c_str());
        if (!rootResolved) return std::nullopt;
        base = WithoutTrailingSlashes(*rootResolved);
    }
    const std::string path = WithoutTrailingSlashes(resolved);
    if (path == base) return std::string();
    // The added slash keeps "/data/tree2" from counting as inside "/data/tree". For the root "/"
    // base is empty, the prefix is "/", and "/sys/class" gives "sys/class".
    if (!StartsWith(path, base + "/")) return std::nullopt;
    return path.substr(base.size() + 1);
}

}  // namespace kelvo_com
