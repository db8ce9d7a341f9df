#include "platform/provider/machine_folder.h"

#include <unistd.h>

#include "platform/provider/file_access.h"

namespace kelvo_com {

MachineFolder::~MachineFolder() {
    if (m_fd >= 0) ::close(m_fd);
}

MachineFolder::MachineFolder(MachineFolder&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

MachineFolder& MachineFolder::operator=(MachineFolder&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

MachineFolder MachineFolder::Open(int folder, const char* path) { return MachineFolder(OpenFolderAt(folder, path)); }

MachineFolder MachineFolder::Folder(const std::string& relative) const {
    if (m_fd < 0) return MachineFolder();
    return Open(m_fd, relative.c_str());
}

std::optional<std::string> MachineFolder::ReadText(const std::string& relative, std::size_t maxBytes) const {
    if (m_fd < 0) return std::nullopt;
    return ReadTextAt(m_fd, relative.c_str(), maxBytes);
}

std::optional<std::string> MachineFolder::ReadBytes(const std::string& relative, std::size_t maxBytes) const {
    if (m_fd < 0) return std::nullopt;
    return ReadFileAt(m_fd, relative.c_str(), maxBytes);
}

std::vector<std::string> MachineFolder::List() const {
    if (m_fd < 0) return {};
    return ListFolderAt(m_fd, ".");
}

bool MachineFolder::Exists(const std::string& relative) const { return m_fd >= 0 && ExistsAt(m_fd, relative.c_str()); }

bool MachineFolder::IsLink(const std::string& relative) const { return m_fd >= 0 && IsLinkAt(m_fd, relative.c_str()); }

}  // namespace kelvo_com
