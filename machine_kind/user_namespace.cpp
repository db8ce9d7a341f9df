// Whether the process runs in the machine's first user namespace. In any
// other a user without rights of their own can mount a sysfs of a network
// namespace of theirs, or bind files over sysfs and procfs, and choose what
// Kelvo reads; the identity is still reported, and the flag says whom it can
// be trusted as far as. The first namespace counts only where it is proved.
#include "machine_kind/machine_signals.h"

#if !defined(_WIN32)

namespace {

// NSFS_MAGIC of <linux/magic.h>, and the inode the kernel gives the first
// user namespace's file there (PROC_USER_INIT_INO, fixed since Linux 3.8).
constexpr unsigned long long kNsfsMagic = 0x6e736673;
constexpr unsigned long long kInitialUserNamespaceInode = 0xEFFFFFFDu;

}  // namespace

bool ProvesFirstUserNamespace(CSignalReader& reader, const CProcfsView& procfs) {
    if (!procfs.IsProcfs()) return false;
    const std::optional<kelvo_com::MachineFileIdentity> ns = reader.Identity("proc/self/ns/user");
    if (!ns || ns->fileSystem != kNsfsMagic || ns->inode != kInitialUserNamespaceInode) return false;
    // procfs' link leads into the kernel's own nsfs mount, which no mount
    // namespace lists; a file of the first namespace bound over the link,
    // or a folder holding one over proc/self/ns, comes through a mount
    // that mountinfo lists. Where the kernel does not tell mounts apart
    // (before Linux 5.8) the three facts above are all there is.
    if (!ns->hasMountId) return true;
    const std::optional<bool> outside = procfs.ReachedOutsideTheMounts(*ns);
    return outside.value_or(false);
}

#else

bool ProvesFirstUserNamespace(CSignalReader&, const CProcfsView&) { return true; }

#endif
