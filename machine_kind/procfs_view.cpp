#include "machine_kind/procfs_view.h"

#if !defined(_WIN32)

#include <string_view>

#include "platform/ascii_text.h"

namespace {

// PROC_SUPER_MAGIC of <linux/magic.h>.
constexpr unsigned long long kProcfsMagic = 0x9fa0;
// mountinfo of a machine with very many mounts stays far below this.
constexpr std::size_t kMountInfoLimit = 16u << 20;

// The mount ids of mountinfo, the first field of each line; nothing when a
// line does not start with one.
std::optional<std::set<unsigned long long>> MountIds(std::string_view text) {
    std::set<unsigned long long> ids;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) continue;
        const std::optional<unsigned long long> id = DecimalDigits(line.substr(0, line.find(' ')));
        if (!id) return std::nullopt;
        ids.insert(*id);
    }
    return ids;
}

}  // namespace

CProcfsView::CProcfsView(CSignalReader& reader) {
    const std::optional<kelvo_com::MachineFileIdentity> proc = reader.Identity("proc");
    if (!proc || proc->fileSystem != kProcfsMagic) return;
    m_procfs = proc;
    if (!proc->hasMountId) return;
    const std::optional<CSignalReader::IdentifiedText> mountInfo =
        reader.ReadIdentified("proc/self/mountinfo", kMountInfoLimit);
    if (mountInfo && !mountInfo->truncated && IsOwnFile(mountInfo->identity)) m_mounts = MountIds(mountInfo->bytes);
}

bool CProcfsView::IsOwnFile(const kelvo_com::MachineFileIdentity& file) const {
    if (!m_procfs || file.fileSystem != kProcfsMagic) return false;
    if (!m_procfs->hasMountId) return true;
    return file.hasMountId && file.mountId == m_procfs->mountId;
}

std::optional<bool> CProcfsView::ReachedOutsideTheMounts(const kelvo_com::MachineFileIdentity& file) const {
    if (!m_mounts || !file.hasMountId) return std::nullopt;
    return m_mounts->count(file.mountId) == 0;
}

#endif
