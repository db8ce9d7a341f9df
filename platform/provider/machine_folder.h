// A folder of the machine tree, held open while a class reads the files in
// it: "sys/class/net/eth0" for the attributes of one interface. Reading
// relative to the open folder skips walking the whole path again for every
// file, which on sysfs is much of what a read costs. A folder is opened by
// the query that reads it and closed when the query is done; nothing stays
// open between queries.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kelvo_com {

class MachineFolder {
public:
    // Not open: every read gives nothing.
    MachineFolder() = default;
    ~MachineFolder();
    MachineFolder(MachineFolder&& other) noexcept;
    MachineFolder& operator=(MachineFolder&& other) noexcept;
    MachineFolder(const MachineFolder&) = delete;
    MachineFolder& operator=(const MachineFolder&) = delete;

    // Opens path (relative to folder, or the working folder for AT_FDCWD);
    // not open when it is no folder or link to one.
    static MachineFolder Open(int folder, const char* path);

    // Whether the folder exists, as a folder or a link to one.
    bool IsOpen() const { return m_fd >= 0; }

    // The same reads as MachineRoot's, for paths relative to this folder.
    MachineFolder Folder(const std::string& relative) const;
    std::optional<std::string> ReadText(const std::string& relative, std::size_t maxBytes = kDefaultLimit) const;
    std::optional<std::string> ReadBytes(const std::string& relative, std::size_t maxBytes = kDefaultLimit) const;
    // The names in this folder, sorted, without "." and "..".
    std::vector<std::string> List() const;
    bool Exists(const std::string& relative) const;
    bool IsLink(const std::string& relative) const;
    // The folder's absolute path with every link followed; nothing when it
    // is not open or the kernel cannot tell.
    std::optional<std::string> RealPath() const;

    static constexpr std::size_t kDefaultLimit = 4u << 20;

private:
    MachineFolder(int fd, bool onSysfs) : m_fd(fd), m_onSysfs(onSysfs) {}

    int m_fd = -1;
    // On sysfs, found once for the folder that was opened from the root and
    // taken over by the folders opened inside it (sysfs links lead only
    // into sysfs): its files need no check of their kind.
    bool m_onSysfs = false;
};

}  // namespace kelvo_com
