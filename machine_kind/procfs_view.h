// What this process's /proc can be trusted to say about the process. In a
// user namespace of their own, a user without rights can mount a tmpfs over
// /proc, a file over /proc/self/status or a folder over /proc/self/ns, and
// write there what they like; so a fact read below /proc counts only when
// the kernel shows that it came from procfs itself.
#pragma once

#include <optional>
#include <set>

#include "machine_kind/signal_reader.h"

#if !defined(_WIN32)

class CProcfsView {
public:
    // Looks at proc and, where the kernel tells mounts apart (Linux 5.8 and
    // later), at this mount namespace's mounts as proc/self/mountinfo lists
    // them. Failures leave the view unproven; memory running out fails the
    // reader.
    explicit CProcfsView(CSignalReader& reader);

    // Whether proc is the kernel's procfs.
    bool IsProcfs() const { return m_procfs.has_value(); }

    // Whether a file read below proc is procfs' own: on procfs, and where
    // the kernel tells mounts, through proc's own mount, not through one
    // mounted over a part of it.
    bool IsOwnFile(const kelvo_com::MachineFileIdentity& file) const;

    // Whether the file was reached through none of this namespace's mounts,
    // as a namespace's file is when procfs' own link leads to it. Unknown
    // (nothing) where the kernel does not tell mounts or the list could
    // not be read from procfs itself.
    std::optional<bool> ReachedOutsideTheMounts(const kelvo_com::MachineFileIdentity& file) const;

private:
    std::optional<kelvo_com::MachineFileIdentity> m_procfs;
    std::optional<std::set<unsigned long long>> m_mounts;  // mount ids of mountinfo
};

#endif
