#include "bench/hardware_id/direct_identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// ---------------------------------------------------------------- files

// A sysfs attribute is handed over whole by the first read, so one read is
// all it takes. The length without trailing line feeds, or -1.
int ReadFileAt(int folder, const char* path, char* buffer, int size) {
    const int fd = ::openat(folder, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t got = ::read(fd, buffer, static_cast<size_t>(size - 1));
    ::close(fd);
    if (got < 0) return -1;
    int length = static_cast<int>(got);
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r')) --length;
    buffer[length] = '\0';
    return length;
}

int ReadFile(const char* path, char* buffer, int size) { return ReadFileAt(AT_FDCWD, path, buffer, size); }

// "<a>/<b>" or "<a>/<b>/<c>" into out; an empty text when it does not fit
// (no file has that path).
void JoinInto(char* out, std::size_t size, const char* a, const char* b, const char* c = nullptr) {
    std::size_t length = 0;
    for (const char* part : {a, b, c}) {
        if (part == nullptr) break;
        const std::size_t partLength = std::strlen(part);
        if (length + partLength + 2 > size) {
            out[0] = '\0';
            return;
        }
        if (part != a) out[length++] = '/';
        std::memcpy(out + length, part, partLength);
        length += partLength;
    }
    out[length] = '\0';
}

bool IsDots(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// A folder whose files the reading reads: with FullPaths each file is
// opened by its whole path, with OpenFolders relative to the folder held
// open (O_PATH), so that an open walks only the name.
class Place {
public:
    Place(FileAccess access, const char* path) : m_access(access) {
        std::snprintf(m_path, sizeof m_path, "%s", path);
        if (access == FileAccess::OpenFolders) m_fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    Place(const Place& parent, const char* name) : m_access(parent.m_access) {
        JoinInto(m_path, sizeof m_path, parent.m_path, name);
        if (m_access == FileAccess::OpenFolders && parent.m_fd >= 0) {
            m_fd = ::openat(parent.m_fd, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
    }
    ~Place() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    const char* Path() const { return m_path; }

    // The file's text without trailing line feeds; its length, or -1.
    int Read(const char* name, char* buffer, int size) const {
        if (m_access == FileAccess::FullPaths) {
            char path[PATH_MAX];
            JoinInto(path, sizeof path, m_path, name);
            return ReadFile(path, buffer, size);
        }
        return m_fd < 0 ? -1 : ReadFileAt(m_fd, name, buffer, size);
    }

    // The bytes of a binary attribute; their count, or -1.
    int ReadBytes(const char* name, char* buffer, int size) const {
        int fd = -1;
        if (m_access == FileAccess::FullPaths) {
            char path[PATH_MAX];
            JoinInto(path, sizeof path, m_path, name);
            fd = ::open(path, O_RDONLY | O_CLOEXEC);
        } else if (m_fd >= 0) {
            fd = ::openat(m_fd, name, O_RDONLY | O_CLOEXEC);
        }
        if (fd < 0) return -1;
        const ssize_t got = ::read(fd, buffer, static_cast<std::size_t>(size));
        ::close(fd);
        return static_cast<int>(got);
    }

    // Whether the entry itself is a symbolic link ("master").
    bool IsLink(const char* name) const {
        struct stat info;
        if (m_access == FileAccess::FullPaths) {
            char path[PATH_MAX];
            JoinInto(path, sizeof path, m_path, name);
            return ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
        }
        return m_fd >= 0 && ::fstatat(m_fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
    }

    bool Exists(const char* name) const {
        struct stat info;
        if (m_access == FileAccess::FullPaths) {
            char path[PATH_MAX];
            JoinInto(path, sizeof path, m_path, name);
            return ::stat(path, &info) == 0;
        }
        return m_fd >= 0 && ::fstatat(m_fd, name, &info, 0) == 0;
    }

    // The folder's entries; null when it cannot be listed.
    DIR* List() const {
        if (m_access == FileAccess::FullPaths) return ::opendir(m_path);
        if (m_fd < 0) return nullptr;
        const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return nullptr;
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) ::close(fd);
        return dir;
    }

private:
    FileAccess m_access;
    int m_fd = -1;
    char m_path[PATH_MAX];
};

// ---------------------------------------------------------------- text

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The span without blanks at either end.
void Trim(const char** text, int* length) {
    while (*length > 0 && IsBlank(**text)) {
        ++*text;
        --*length;
    }
    while (*length > 0 && IsBlank((*text)[*length - 1])) --*length;
}

// Without control characters and blanks at the ends, in place; the new
// length (0: no value).
int Clean(char* text, int length) {
    int kept = 0;
    for (int i = 0; i < length; ++i) {
        if (!IsControl(text[i])) text[kept++] = text[i];
    }
    const char* start = text;
    Trim(&start, &kept);
    std::memmove(text, start, static_cast<std::size_t>(kept));
    text[kept] = '\0';
    return kept;
}

// An unsigned decimal number between blanks; -1 for anything else.
long long Decimal(const char* text, int length) {
    Trim(&text, &length);
    if (length == 0 || length > 18) return -1;
    long long value = 0;
    for (int i = 0; i < length; ++i) {
        if (!IsDigit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A cleaned text of at most 255 bytes read from an attribute; length 0 is
// "none".
struct Field {
    char text[256];
    int length = 0;

    // Reads and cleans an attribute; whether it gave text.
    bool Read(const Place& place, const char* name) {
        char buffer[4096];
        const int got = place.Read(name, buffer, sizeof buffer);
        length = 0;
        return got > 0 && Set(buffer, got);
    }
    bool Set(const char* value, int count) {
        char buffer[4096];
        if (count > static_cast<int>(sizeof buffer) - 1) count = static_cast<int>(sizeof buffer) - 1;
        std::memcpy(buffer, value, static_cast<std::size_t>(count));
        length = Clean(buffer, count);
        if (length > 255) length = 255;
        std::memcpy(text, buffer, static_cast<std::size_t>(length));
        text[length] = '\0';
        return length > 0;
    }
};

// ---------------------------------------------------------------- MAC

bool WindowsMac(const char* text, int length, char* mac) {
    Trim(&text, &length);
    if (length != 17) return false;
    bool allZero = true;
    for (int i = 0; i < 17; ++i) {
        if (i % 3 == 2) {
            if (text[i] != ':') return false;
        } else {
            if (HexDigit(text[i]) < 0) return false;
            if (text[i] != '0') allZero = false;
        }
    }
    if (allZero) return false;
    for (int i = 0; i < 17; ++i) {
        mac[i] = (text[i] >= 'a' && text[i] <= 'z') ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
    }
    mac[17] = '\0';
    return true;
}

bool FlagsUp(const char* text, int length) {
    Trim(&text, &length);
    if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
        length -= 2;
    }
    if (length == 0 || length > 16) return false;
    for (int i = 0; i < length; ++i) {
        if (HexDigit(text[i]) < 0) return false;
    }
    return (HexDigit(text[length - 1]) & 1) != 0;
}

// Whether the interface is of Ethernet type, up, no port of another
// interface, and has a well-formed, non-zero address that is not random,
// with an index: type, flags, master, addr_assign_type and address, and the
// index of one that qualifies. Interfaces without an index would come after
// all others; no machine measured has one.
bool Qualifies(const Place& nic, char* mac, long long* index) {
    char value[4096];
    int length = nic.Read("type", value, sizeof value);
    const bool ethernet = length >= 0 && Decimal(value, length) == 1;
    length = nic.Read("flags", value, sizeof value);
    const bool up = length >= 0 && FlagsUp(value, length);
    const bool port = nic.IsLink("master");
    length = nic.Read("addr_assign_type", value, sizeof value);
    const bool random = length >= 0 && Decimal(value, length) == 1;
    length = nic.Read("address", value, sizeof value);
    if (!ethernet || !up || port || random || length < 0 || !WindowsMac(value, length, mac)) return false;
    length = nic.Read("ifindex", value, sizeof value);
    *index = length < 0 ? -1 : Decimal(value, length);
    return *index >= 0;
}

// The address of the first interface, by interface index, that qualifies.
void ReadMac(FileAccess access, char* mac) {
    mac[0] = '\0';
    const Place net(access, "/sys/class/net");
    DIR* dir = net.List();
    if (dir == nullptr) return;
    long long bestIndex = -1;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsDots(entry->d_name)) continue;
        const Place nic(net, entry->d_name);
        char candidate[18];
        long long index = -1;
        if (!Qualifies(nic, candidate, &index)) continue;
        if (bestIndex < 0 || index < bestIndex) {
            bestIndex = index;
            std::memcpy(mac, candidate, sizeof candidate);
        }
    }
    ::closedir(dir);
}

// ---------------------------------------------------------------- processor

// CPUID leaf 1, EDX then EAX.
void ReadProcessorId(char* processorId) {
    processorId[0] = '\0';
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return;
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 8; ++i) processorId[i] = kDigits[(edx >> (28 - 4 * i)) & 0xF];
    for (int i = 0; i < 8; ++i) processorId[8 + i] = kDigits[(eax >> (28 - 4 * i)) & 0xF];
    processorId[16] = '\0';
#endif
}

// ---------------------------------------------------------------- disks

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsNotADiskByName(const char* name) {
    static const char* const prefixes[] = {"loop", "ram", "zram", "dm-", "md", "nbd", "sr", "fd"};
    for (const char* prefix : prefixes) {
        if (StartsWith(name, prefix)) return true;
    }
    return StartsWith(name, "mmcblk") && (std::strstr(name, "boot") != nullptr || std::strstr(name, "rpmb") != nullptr);
}

// One part of a disk name for the disk order: a run of text or a number.
struct NamePart {
    bool isNumber;
    const char* text;
    int length;
    unsigned long long number;
};

int SplitName(const char* name, NamePart* parts, int maxParts) {
    const int nameLength = static_cast<int>(std::strlen(name));
    static const char* const letterFamilies[] = {"xvd", "sd", "vd", "hd"};
    for (const char* family : letterFamilies) {
        const int familyLength = static_cast<int>(std::strlen(family));
        if (!StartsWith(name, family) || nameLength == familyLength || nameLength > familyLength + 6) continue;
        bool letters = true;
        unsigned long long count = 0;
        for (int i = familyLength; i < nameLength; ++i) {
            letters = letters && IsLower(name[i]);
            count = count * 26 + static_cast<unsigned long long>(name[i] - 'a' + 1);
        }
        if (!letters) continue;
        parts[0] = {false, family, familyLength, 0};
        parts[1] = {true, "", 0, count};
        return 2;
    }
    int count = 0;
    int i = 0;
    while (i < nameLength && count < maxParts) {
        int j = i;
        const bool digits = IsDigit(name[i]);
        while (j < nameLength && IsDigit(name[j]) == digits) ++j;
        NamePart part{digits, name + i, j - i, 0};
        if (digits) {
            if (part.length <= 18) {
                for (int k = i; k < j; ++k) part.number = part.number * 10 + static_cast<unsigned>(name[k] - '0');
            } else {
                part.isNumber = false;
            }
        }
        parts[count++] = part;
        i = j;
    }
    return count;
}

int CompareText(const NamePart& x, const NamePart& y) {
    const int common = x.length < y.length ? x.length : y.length;
    const int order = std::memcmp(x.text, y.text, static_cast<std::size_t>(common));
    if (order != 0) return order;
    return x.length - y.length;
}

bool DiskOrderLess(const char* a, const char* b) {
    NamePart left[32];
    NamePart right[32];
    const int leftCount = SplitName(a, left, 32);
    const int rightCount = SplitName(b, right, 32);
    for (int i = 0; i < leftCount && i < rightCount; ++i) {
        const NamePart& x = left[i];
        const NamePart& y = right[i];
        if (x.isNumber != y.isNumber) return x.isNumber;
        if (x.isNumber) {
            if (x.number != y.number) return x.number < y.number;
        } else if (const int order = CompareText(x, y)) {
            return order < 0;
        }
    }
    if (leftCount != rightCount) return leftCount < rightCount;
    return std::strcmp(a, b) < 0;
}

// Whether sys/block/<name> is a whole disk: not a partition, not hidden,
// not optical.
bool IsWholeDisk(const Place& block, const char* name) {
    if (IsNotADiskByName(name)) return false;
    const Place disk(block, name);
    char value[64];
    if (disk.Exists("partition")) return false;
    int length = disk.Read("hidden", value, sizeof value);
    if (length == 1 && value[0] == '1') return false;
    length = disk.Read("device/type", value, sizeof value);
    const long long type = length < 0 ? -1 : Decimal(value, length);
    return type != 4 && type != 5 && type != 7;
}

// The serial of a SCSI VPD page 0x80.
bool ReadVpdSerial(const Place& device, Field* field) {
    char page[4097];
    const int got = device.ReadBytes("vpd_pg80", page, sizeof page);
    if (got < 4 || got > 4096 || static_cast<unsigned char>(page[1]) != 0x80) return false;
    int length = (static_cast<unsigned char>(page[2]) << 8) | static_cast<unsigned char>(page[3]);
    if (length > got - 4) length = got - 4;
    return field->Set(page + 4, length);
}

// The whole disks of sys/block, the last of them in disk order (the one
// whose identifier GetHardwareIDA keeps), and its vendor, model and the
// first serial its disk's own folders give.
void ReadDisk(FileAccess access, DirectIdentity* identity) {
    identity->diskVendor[0] = identity->diskModel[0] = identity->diskSerial[0] = '\0';
    char name[256] = "";
    const Place block(access, "/sys/block");
    DIR* dir = block.List();
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsDots(entry->d_name) || !IsWholeDisk(block, entry->d_name)) continue;
        if (name[0] == '\0' || DiskOrderLess(name, entry->d_name)) {
            std::snprintf(name, sizeof name, "%s", entry->d_name);
        }
    }
    ::closedir(dir);
    if (name[0] == '\0') return;

    const Place folder(block, name);
    const Place device(folder, "device");
    Field field;
    if (field.Read(device, "vendor")) std::memcpy(identity->diskVendor, field.text, field.length + 1u);
    if (field.Read(device, "model")) std::memcpy(identity->diskModel, field.text, field.length + 1u);
    if (field.Read(folder, "serial") || field.Read(device, "serial") || ReadVpdSerial(device, &field)) {
        std::memcpy(identity->diskSerial, field.text, field.length + 1u);
    }
}

}  // namespace

bool ReadDirectMacList(FileAccess access, DirectMacList* list) {
    list->count = 0;
    list->text[0] = '\0';
    const Place net(access, "/sys/class/net");
    DIR* dir = net.List();
    if (dir == nullptr) return false;
    bool fits = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsDots(entry->d_name)) continue;
        const Place nic(net, entry->d_name);
        DirectMacList::Entry found;
        if (!Qualifies(nic, found.mac, &found.index)) continue;
        if (list->count == DirectMacList::kMostAdapters) {
            fits = false;
            break;
        }
        list->entries[list->count++] = found;
    }
    ::closedir(dir);
    // By interface index, joined by ";;;".
    std::sort(list->entries, list->entries + list->count,
              [](const DirectMacList::Entry& a, const DirectMacList::Entry& b) { return a.index < b.index; });
    char* out = list->text;
    for (std::size_t i = 0; i < list->count; ++i) {
        if (i > 0) {
            std::memcpy(out, ";;;", 3);
            out += 3;
        }
        std::memcpy(out, list->entries[i].mac, 17);
        out += 17;
    }
    *out = '\0';
    return fits;
}

void ReadDirectIdentity(FileAccess access, DirectIdentity* identity) {
    ReadProcessorId(identity->processorId);
    ReadDisk(access, identity);
    ReadMac(access, identity->mac);
}
