// The file operations of the machine tree, each on a path relative to an
// open folder (or to the working folder with AT_FDCWD). A sysfs read costs
// little more than walking its path, so the classes open the folders they
// read many files of once and read relative to them; MachineRoot and
// MachineFolder both come down to these functions, so a file reads the same
// whichever way it is reached.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo_com {

// What the functions below say about a file the machine does not have
// differs from what they do when the machine could not be read:
//
// - absence gives nothing (an empty optional, an empty list, false): the
//   path leads nowhere (ENOENT, ENOTDIR); a file is one the kernel keeps
//   from this process (EACCES on opening it where the kernel's permission
//   check says the same, as for product_uuid and every user but root) or a
//   socket (ENXIO); something else than a regular file stands there (a
//   folder, a fifo); or a read says the attribute has no value for this
//   device (EINVAL, ENODATA, EOPNOTSUPP, as a VPD page a disk lacks on
//   older kernels; ENXIO, as the wwid of a SCSI disk without a Device
//   Identification page);
// - every other failure of a call throws MachineReadFailure: no descriptor
//   left (EMFILE, ENFILE), no kernel memory (ENOMEM), a call refused by the
//   kernel, a security module or a filter (EPERM, and EACCES on a folder or
//   on a file the permission check lets this process read), a link loop (ELOOP),
//   a name too long, an I/O error (EIO), a device going away (ENODEV), a
//   call interrupted again and again (EINTR). The query that needed the
//   fact fails with it: a fact that could not be read is never taken for a
//   missing one, which would report another machine.
//
// An interrupted call (EINTR) is made again, a few times at most
// (interrupted_calls.h).
class MachineReadFailure : public std::runtime_error {
public:
    MachineReadFailure(const char* call, int error, const std::string& path);
    int Error() const { return m_error; }

private:
    int m_error;
};

// The bytes of a regular file, up to maxBytes; nothing when the file is
// absent (above), not a regular file or larger. Opened without blocking, so
// that a fifo in a tree cannot hang the query.
std::optional<std::string> ReadFileAt(int folder, const char* path, std::size_t maxBytes);

// Whether the open descriptor lies on sysfs, where every entry is a folder,
// a link or a regular file, and an attribute comes whole with the first
// read that has room for it.
bool IsOnSysfs(int fd);

// ReadFileAt for a file on sysfs: the kind of the file need not be asked,
// and a read that gives less than it had room for ends the file.
std::optional<std::string> ReadSysfsFileAt(int folder, const char* path, std::size_t maxBytes);

// Reads a regular file as ReadFileAt does, but hands it over piece by
// piece as it arrives: consume returns false once it has what it needs, and
// the rest is not read. fromProcfs tells consume whether the kernel writes
// the file as it is read (procfs), where each piece costs real work and
// stopping early saves it. False when ReadFileAt would give nothing: the
// file is missing, no regular file, fails to read, or what was read before
// consume stopped is more than maxBytes; whatever consume took from it then
// does not count.
using FilePieceConsumer = std::function<bool(std::string_view piece, bool fromProcfs)>;
bool ReadFilePiecesAt(int folder, const char* path, std::size_t maxBytes, const FilePieceConsumer& consume);

// The text of a regular file without its trailing line feeds (and the
// carriage returns before them), as ReadFileAt (or, for onSysfs,
// ReadSysfsFileAt) reads it.
std::optional<std::string> ReadTextAt(int folder, const char* path, std::size_t maxBytes, bool onSysfs = false);

// The names in a folder, sorted, without "." and ".."; empty when there is
// no folder at the path.
std::vector<std::string> ListFolderAt(int folder, const char* path);

// Whether the path exists (a dangling link does not count).
bool ExistsAt(int folder, const char* path);
// Whether the path is a folder, or a link to one.
bool IsFolderAt(int folder, const char* path);
// Whether the path itself is a symbolic link.
bool IsLinkAt(int folder, const char* path);

// The absolute path, every link followed, of what the open descriptor fd
// names, as the kernel keeps it (/proc/self/fd); nothing where procfs is
// not there or the path is gone.
std::optional<std::string> PathOfDescriptor(int fd);

// The absolute path of path with every link followed, walked link by link
// (realpath); nothing when it leads nowhere.
std::optional<std::string> RealPathOf(const char* path);

// A descriptor of the folder at path (a link to a folder is followed), for
// paths relative to it; -1 when the path is no folder. It names the folder
// only (O_PATH): it reads nothing and needs no read right, just as finding
// out that a path is a folder needs none.
int OpenFolderAt(int folder, const char* path);

// The same for any path, a file or a link included (O_PATH); -1 when it
// leads nowhere.
int OpenPathAt(int folder, const char* path);

}  // namespace kelvo_com
