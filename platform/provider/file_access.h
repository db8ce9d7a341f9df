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
#include <string>
#include <string_view>
#include <vector>

namespace kelvo_com {

// The bytes of a regular file, up to maxBytes; nothing when the file is
// missing, unreadable, not a regular file or larger. Opened without
// blocking, so that a fifo in a tree cannot hang the query.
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

// The names in a folder, sorted, without "." and ".."; empty when the folder
// is missing or unreadable.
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

// A descriptor of the folder at path (a link to a folder is followed), for
// paths relative to it; -1 when the path is no folder. It names the folder
// only (O_PATH): it reads nothing and needs no read right, just as finding
// out that a path is a folder needs none.
int OpenFolderAt(int folder, const char* path);

}  // namespace kelvo_com
