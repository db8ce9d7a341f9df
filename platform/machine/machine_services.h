// The stand-in's services besides COM and WMI, each answered by the current
// provider from its machine: CPUID, the files of a Linux machine (the
// signals of containers and hypervisors that no WMI class carries), and
// the registry values the library reads (registry.h). The live provider
// answers from this machine: the instruction itself, and files under "/";
// a test's provider from a machine tree of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/com_export.h"
#include "platform/com/com_types.h"
#include "platform/cpuid_registers.h"

namespace kelvo_com {

// ---- Files ----

// What to learn of a path below the machine's root.
enum class MachineFileLook {
    Exists,    // whether something is there (links followed)
    Read,      // the first bytes of a regular file
    ReadLink,  // the target of a symbolic link, as written
    List,      // the names in a folder, sorted, each followed by a zero byte
    Identity,  // what the path leads to (links followed): its file system,
               // inode and mount, as the kernel tells them of an open file
};

// What the kernel tells of a file it opened (Identity): the file system's
// magic number (statfs' f_type: 0x9fa0 for procfs, 0x6e736673 for nsfs),
// the inode, and the mount it was reached through, where the kernel tells
// that (statx' STATX_MNT_ID, since Linux 5.8).
struct MachineFileIdentity {
    unsigned long long fileSystem = 0;
    unsigned long long inode = 0;
    bool hasMountId = false;
    unsigned long long mountId = 0;
};

// What became of a look.
enum class MachineFileOutcome {
    Found,        // there; bytes holds what was read
    Absent,       // nothing there: no such entry, a folder on the way missing or
                  // no folder, a link that leads nowhere
    NotReadable,  // there, but not what the look reads (a folder or a fifo to
                  // Read, no link to ReadLink, no folder to List)
    Denied,       // the kernel refused access (EACCES, EPERM)
    Failed,       // any other failure (descriptors used up, an I/O error):
                  // the machine did not say, which is not the same as absent
    OutOfMemory,
};

struct MachineFileRequest {
    MachineFileLook look = MachineFileLook::Exists;
    std::string path;          // relative to the root: "proc/vz", ".dockerenv"
    std::size_t maxBytes = 0;  // for Read, ReadLink and List: how much to keep
    bool identify = false;     // for Read: the identity too, of the very file read
};

struct MachineFileAnswer {
    MachineFileOutcome outcome = MachineFileOutcome::Absent;
    std::string bytes;         // Found: what was read, at most maxBytes
    bool truncated = false;    // Found: there was more than maxBytes
    MachineFileIdentity identity;  // Found, for Identity and an identifying Read
    int error = 0;             // Denied, Failed: the errno, for messages
};

// The current provider's answer. A path that is absolute or has a ".."
// part is refused as Failed. Never throws.
KELVO_COM_API MachineFileAnswer LookAtMachineFile(const MachineFileRequest& request) noexcept
    KELVO_COM_NAME(LookAtMachineFile);

// ---- CPUID ----

// The current provider's CPUID leaf: S_OK with *registers set, S_FALSE
// where the machine has no CPUID or no such leaf, E_OUTOFMEMORY when the
// provider ran out of memory, E_POINTER for a null registers.
KELVO_COM_API HRESULT MachineCpuid(uint32_t leaf, CpuidRegisters* registers) noexcept KELVO_COM_NAME(MachineCpuid);

// ---- Registry values ----

// A value as a provider hands it to the registry functions: REG_SZ text,
// without its terminating zero.
struct RegistryValue {
    DWORD type = 0;
    std::u16string text;
};

}  // namespace kelvo_com
