/*
 * Owns one folder descriptor and reads files relative to it. Open asks once whether the folder is
 * on sysfs; Folder passes that answer to subfolders, and ReadText and ReadBytes use it to choose
 * how a file is read. A descriptor of -1 means not open, and each read tests for it first, so
 * Folder and a read can be chained without asking IsOpen in between.
 */
#include "platform/provider/machine_folder.h"

#include <unistd.h>

#include "platform/provider/file_access.h"

namespace kelvo_com {

MachineFolder::~MachineFolder() {
    if (m_fd >= 0) ::close(m_fd);
}

// The source gives up its descriptor; otherwise both destructors would close the same number,
// which may by then belong to another file.
MachineFolder::MachineFolder(MachineFolder&& other) noexcept : m_fd(other.m_fd), m_onSysfs(other.m_onSysfs) {
    other.m_fd = -1;
}

MachineFolder& MachineFolder::operator=(MachineFolder&& other) noexcept {
    // Without this test, moving a folder onto itself would close its descriptor and leave it not
    // open.
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.m_fd;
        m_onSysfs = other.m_onSysfs;
        other.m_fd = -1;
    }
    return *this;
}

MachineFolder MachineFolder::Open(int folder, const char* path) {
    const int fd = OpenFolderAt(folder, path);
    return MachineFolder(fd, fd >= 0 && IsOnSysfs(fd));
}

MachineFolder MachineFolder::Folder(const std::string& relative) const {
    if (m_fd < 0) return MachineFolder();
    const int fd = OpenFolderAt(m_fd, relative.c_str());
    return MachineFolder(fd, fd >= 0 && m_onSysfs);
}

std::optional<std::string> MachineFolder::ReadText(const std::string& relative, std::size_t maxBytes) const {
    if (m_fd < 0) return std::nullopt;
    return ReadTextAt(m_fd, relative.c_str(), maxBytes, m_onSysfs);
}

std::optional<std::string> MachineFolder::ReadBytes(const std::string& relative, std::size_t maxBytes) const {
    if (m_fd < 0) return std::nullopt;
    return m_onSysfs ? ReadSysfsFileAt(m_fd, relative.c_str(), maxBytes) : ReadFileAt(m_fd, relative.c_str(), maxBytes);
}

std::vector<std::string> MachineFolder::List() const {
    if (m_fd < 0) return {};
    // "." names the open folder itself. A folder that is not open lists as empty, so only IsOpen
    // tells the two apart.
    return ListFolderAt(m_fd, ".");
}

bool MachineFolder::Exists(const std::string& relative) const { return m_fd >= 0 && ExistsAt(m_fd, relative.c_str()); }

std::optional<std::string> MachineFolder::RealPath() const {
    if (m_fd < 0) return std::nullopt;
    return PathOfDescriptor(m_fd);
}

bool MachineFolder::IsLink(const std::string& relative) const { return m_fd >= 0 && IsLinkAt(m_fd, relative.c_str()); }

}  // namespace kelvo_com
