// Reads the files of a machine tree: the live machine under "/", or a small
// tree a test has written into a folder of its own. Every path the provider
// reads is relative to the root, so nothing here knows where sysfs lives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/provider/file_access.h"
#include "platform/provider/machine_folder.h"

namespace kelvo_com {

class MachineRoot {
public:
    explicit MachineRoot(std::string root);

    const std::string& Root() const { return m_root; }
    // Whether the root is "/": the machine itself, not a tree of a test's.
    bool IsLiveMachine() const { return m_root.empty(); }

    // The absolute path of a path relative to the root.
    std::string Path(const std::string& relative) const;

    // The text of a regular file without its trailing line feeds (and the
    // carriage returns before them); nothing when the file is absent, not a
    // regular file or larger than maxBytes. A file that holds no text gives
    // an empty string, which is a value. Every read here throws
    // MachineReadFailure when the machine could not be read (see
    // file_access.h), which is no absence.
    std::optional<std::string> ReadText(const std::string& relative, std::size_t maxBytes = kDefaultLimit) const;

    // The file as ReadBytes reads it, handed over piece by piece (see
    // ReadFilePiecesAt); false where ReadBytes would give nothing.
    bool ReadPieces(const std::string& relative, std::size_t maxBytes, const FilePieceConsumer& consume) const;

    // The bytes of a regular file as they are (binary attributes).
    std::optional<std::string> ReadBytes(const std::string& relative, std::size_t maxBytes = kDefaultLimit) const;

    // The names in a folder, sorted, without "." and ".."; empty when there
    // is no folder at the path.
    std::vector<std::string> List(const std::string& relative) const;

    // The folder at the path (a link to a folder is followed), open for
    // reading the files in it; not open when the path is no folder.
    MachineFolder Folder(const std::string& relative) const;

    // Whether the path exists (a dangling link does not count).
    bool Exists(const std::string& relative) const;
    // Whether the path is a folder, or a link to one.
    bool IsDirectory(const std::string& relative) const;
    // Whether the path itself is a symbolic link (whatever it points to).
    bool IsLink(const std::string& relative) const;

    // The path with every link followed, relative to the root ("sys/devices/
    // pci0000:00/..."); nothing when it does not exist or leads outside the
    // root.
    std::optional<std::string> Resolve(const std::string& relative) const;
    // The same for a folder held open.
    std::optional<std::string> Resolve(const MachineFolder& folder) const;

    // Sysfs attributes are at most a page; /proc/cpuinfo of a large machine
    // is the biggest file read and stays far below this.
    static constexpr std::size_t kDefaultLimit = MachineFolder::kDefaultLimit;

private:
    // An absolute path with every link followed, relative to the root.
    std::optional<std::string> RelativeToRoot(const std::string& resolved) const;

    std::string m_root;  // without a trailing '/', empty for "/"
};

// Joins two relative paths with one '/'.
std::string JoinPath(const std::string& base, const std::string& name);

}  // namespace kelvo_com
