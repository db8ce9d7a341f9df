// The machine provider on hostile machine trees: each row puts one hostile
// input at one read point (an interface's address, a disk's serial, its udev
// record, cpuinfo, the names of the entries, the number of entries, the
// system UUID, the OS machine id) and checks what the provider's rules give
// for it: the objects' properties, and the library's texts through the
// exports on that tree, written into buffers of the sizes kelvo.h names,
// the fingerprint among them.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exports/kelvo.h"
#include "fingerprint/fingerprint_text.h"
#include "platform/com/wbem_interfaces.h"
#include "platform/provider/machine_provider.h"
#include "platform/provider/machine_root.h"
#include "tests/encoding/reference_base64.h"
#include "tests/provider/machine_tree.h"
#include "tests/provider/sysfs_devices.h"
#include "tests/fakes/scripted_provider.h"

namespace kelvo_test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::size_t kReadLimit = kelvo_com::MachineRoot::kDefaultLimit;
constexpr std::size_t kMebibyte = 1u << 20;

// ---- What a tree shows ----

// The objects of the row's class (each object's properties joined by " | ")
// and the library's texts, with anything that went wrong on the way.
struct Observation {
    std::vector<std::string> objects;
    std::string macList;   // GetHardwareIDAExBuf
    std::string firstMac;  // GetHardwareIDA
    std::string disk;      // GetHardwareIDAExBuf, the same as GetHardwareIDA's
    std::string fingerprintResult;  // KelvoGetFingerprint's result, "0" for KELVO_OK
    std::string fingerprint;
    std::string machineKind;  // KelvoGetMachineKind: "kvm | docker | 3", or "result 6"
    std::string problems;  // a failed query, an export's result, a written byte past a text
};

// What a row expects: the objects' lines, and the texts the exports give.
struct Expected {
    std::vector<std::string> objects;
    std::string macList;
    std::string firstMac;
    std::string diskId;  // the last disk's PNPDeviceID, which the exports give in Base64
    // What KelvoGetMachineKind gives, for the rows of its read points; every
    // row checks that it gives identifiers of kelvo.h's lists.
    std::string machineKind = std::string();
    // The failures the row's reads give: a query the provider fails, an
    // export's result (Observation::problems).
    std::string problems = std::string();
};

// What the fingerprint reads beside the texts above (the rows' trees have no
// CPUID): the SerialNumber of the disk whose identifier the texts give, the
// system UUID and the OS id as WMI and the registry give them, and the
// fingerprint's result. A tree is no procfs, so every fingerprint of one has
// the flag u, and c where the row's machine kind names a container.
struct ExpectedFingerprintFacts {
    std::string diskSerial;
    std::string systemUuid;
    std::string machineId;
    int result = KELVO_OK;
};

struct HostileRow {
    std::string what;
    std::function<void(MachineTree&)> build;
    std::string className;
    std::vector<std::string> properties;
    Expected expected;
    ExpectedFingerprintFacts fingerprint;
    // A file of the tree that the row makes unreadable; empty for none.
    std::string unreadable;
};

void PrintTo(const HostileRow& row, std::ostream* out) { *out << row.what; }

std::string ObjectLine(const kelvo_com::WmiObjectData& object, const std::vector<std::string>& properties) {
    std::string line;
    for (const std::string& property : properties) {
        if (!line.empty()) line += " | ";
        line += Show(object, property);
    }
    return line;
}

// A caller's buffer of a given size with guard bytes after it, to see that
// an export writes nothing past the size kelvo.h names.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t size) : m_size(size), m_bytes(size + kGuard, kPattern) {}
    char* data() { return m_bytes.data(); }
    std::string Text() const { return std::string(m_bytes.data(), strnlen(m_bytes.data(), m_size)); }
    bool GuardIntact() const {
        for (std::size_t i = m_size; i < m_bytes.size(); ++i) {
            if (m_bytes[i] != kPattern) return false;
        }
        return true;
    }

private:
    static constexpr std::size_t kGuard = 64;
    static constexpr char kPattern = '\x7f';
    std::size_t m_size;
    std::vector<char> m_bytes;
};

constexpr char kFingerprintKey[] = "hostile machine key";

// Whether the row's machine kind ("none | docker | 3") names a container.
bool NamesAContainer(const std::string& machineKind) {
    const std::size_t first = machineKind.find(" | ");
    if (first == std::string::npos) return false;
    const std::size_t second = machineKind.find(" | ", first + 3);
    return machineKind.substr(first + 3, second - (first + 3)) != "none";
}

// The fingerprint a row's facts give.
std::string ExpectedFingerprint(const HostileRow& row) {
    const MachineFacts facts{row.expected.macList,        "",
                             row.fingerprint.diskSerial,  row.fingerprint.systemUuid,
                             row.fingerprint.machineId,   NamesAContainer(row.expected.machineKind),
                             true};
    CPartHasher hasher;
    std::string text;
    if (!BCRYPT_SUCCESS(hasher.Open(kFingerprintKey, sizeof kFingerprintKey - 1)) ||
        !BCRYPT_SUCCESS(FingerprintText(hasher, PartValues(facts), &text))) {
        ADD_FAILURE() << "no HMAC for the expected fingerprint";
    }
    return text;
}

// The library's texts on the machine the provider reads: the sized export
// asked for its sizes first, then into buffers of those sizes; and
// GetHardwareIDA into buffers of kelvo.h's fixed sizes.
void ObserveExports(kelvo_com::WmiProvider& provider, Observation* seen) {
    ScopedProviderInstall install(provider);

    KELVO_SIZE sizes[3] = {0, 0, 0};
    int result = GetHardwareIDAExBuf(nullptr, &sizes[0], nullptr, &sizes[1], nullptr, &sizes[2]);
    if (result != KELVO_E_BUFFER_TOO_SMALL) {
        seen->problems += "GetHardwareIDAExBuf asked for sizes: result " + std::to_string(result) + "\n";
        return;
    }
    std::vector<char> texts[3];
    for (int i = 0; i < 3; ++i) texts[i].assign(sizes[i], '\x7f');
    const KELVO_SIZE needed[3] = {sizes[0], sizes[1], sizes[2]};
    result = GetHardwareIDAExBuf(texts[0].data(), &sizes[0], texts[1].data(), &sizes[1], texts[2].data(), &sizes[2]);
    if (result != KELVO_OK) {
        seen->problems += "GetHardwareIDAExBuf: result " + std::to_string(result) + "\n";
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (sizes[i] + 1 != needed[i]) seen->problems += "GetHardwareIDAExBuf: a text not of the size it asked for\n";
    }
    seen->macList.assign(texts[0].data(), sizes[0]);
    seen->disk.assign(texts[2].data(), sizes[2]);
    if (needed[2] > KELVO_DISK_ID_SIZE) seen->problems += "the disk text needs more than KELVO_DISK_ID_SIZE\n";

    GuardedBuffer mac(KELVO_MAC_SIZE), processor(KELVO_PROCESSOR_ID_SIZE), disk(KELVO_DISK_ID_SIZE);
    if (GetHardwareIDA(mac.data(), processor.data(), disk.data()) != 1) {
        seen->problems += "GetHardwareIDA gave 0\n";
        return;
    }
    if (!mac.GuardIntact() || !processor.GuardIntact() || !disk.GuardIntact()) {
        seen->problems += "GetHardwareIDA wrote past kelvo.h's sizes\n";
        return;
    }
    seen->firstMac = mac.Text();
    if (disk.Text() != seen->disk) seen->problems += "GetHardwareIDA gave another disk text\n";
}

// The fingerprint into a buffer of the size kelvo.h names for the adapters
// the MAC list has.
void ObserveFingerprint(kelvo_com::WmiProvider& provider, Observation* seen) {
    ScopedProviderInstall install(provider);
    const std::size_t adapters = seen->macList.empty() ? 0 : MacListValues(seen->macList).size();
    GuardedBuffer fingerprint(KELVO_FINGERPRINT_SIZE(adapters));
    KELVO_SIZE size = static_cast<KELVO_SIZE>(KELVO_FINGERPRINT_SIZE(adapters));
    const int result = KelvoGetFingerprint(kFingerprintKey, sizeof kFingerprintKey - 1, fingerprint.data(), &size);
    seen->fingerprintResult = std::to_string(result);
    if (!fingerprint.GuardIntact()) seen->problems += "KelvoGetFingerprint wrote past kelvo.h's size\n";
    if (result == KELVO_OK) seen->fingerprint = fingerprint.Text();
}

bool IsListed(const std::string& identifier, std::initializer_list<const char*> list) {
    for (const char* listed : list) {
        if (identifier == listed) return true;
    }
    return false;
}

// KelvoGetMachineKind into buffers of kelvo.h's size, with guards after
// them: its identifiers must be the header's, whatever the tree holds.
void ObserveMachineKind(kelvo_com::WmiProvider& provider, Observation* seen) {
    ScopedProviderInstall install(provider);
    GuardedBuffer virtualMachine(KELVO_KIND_SIZE), container(KELVO_KIND_SIZE);
    KELVO_SIZE cbVirtualMachine = KELVO_KIND_SIZE, cbContainer = KELVO_KIND_SIZE;
    unsigned flags = 0;
    const int result =
        KelvoGetMachineKind(virtualMachine.data(), &cbVirtualMachine, container.data(), &cbContainer, &flags);
    if (!virtualMachine.GuardIntact() || !container.GuardIntact()) {
        seen->problems += "KelvoGetMachineKind wrote past KELVO_KIND_SIZE\n";
    }
    if (result != KELVO_OK) {
        seen->machineKind = "result " + std::to_string(result);
        return;
    }
    if (!IsListed(virtualMachine.Text(), {"none", "kvm", "qemu", "amazon", "bochs", "xen", "vmware", "microsoft",
                                          "oracle", "parallels", "bhyve", "qnx", "acrn", "powervm", "apple", "google",
                                          "vm-other"}) ||
        !IsListed(container.Text(), {"none", "openvz", "lxc", "lxc-libvirt", "systemd-nspawn", "docker", "podman",
                                     "rkt", "wsl", "proot", "pouch", "container-other"})) {
        seen->problems += "KelvoGetMachineKind gave an identifier outside kelvo.h's lists\n";
    }
    seen->machineKind = virtualMachine.Text() + " | " + container.Text() + " | " + std::to_string(flags);
}

Observation Observe(const std::string& root, const HostileRow& row) {
    Observation seen;
    kelvo_com::MachineProvider provider(root, NoCpuid());
    std::vector<kelvo_com::WmiObjectData> objects;
    const HRESULT hr = provider.QueryClass(row.className, &objects);
    if (hr != WBEM_S_NO_ERROR) seen.problems += row.className + " query: " + HresultText(hr) + "\n";
    for (const auto& object : objects) seen.objects.push_back(ObjectLine(object, row.properties));
    ObserveExports(provider, &seen);
    ObserveFingerprint(provider, &seen);
    ObserveMachineKind(provider, &seen);
    return seen;
}

// ---- The unreadable file ----

// An observation as bytes, to hand it from a child process to the test.
void PutText(std::string* out, const std::string& text) {
    const uint64_t size = text.size();
    out->append(reinterpret_cast<const char*>(&size), sizeof size);
    *out += text;
}

bool TakeText(const std::string& in, std::size_t* at, std::string* text) {
    uint64_t size = 0;
    if (in.size() - *at < sizeof size) return false;
    in.copy(reinterpret_cast<char*>(&size), sizeof size, *at);
    *at += sizeof size;
    if (in.size() - *at < size) return false;
    *text = in.substr(*at, size);
    *at += size;
    return true;
}

std::string Serialize(const Observation& seen) {
    std::string out;
    PutText(&out, std::to_string(seen.objects.size()));
    for (const std::string& line : seen.objects) PutText(&out, line);
    for (const std::string* text : {&seen.macList, &seen.firstMac, &seen.disk, &seen.machineKind,
                                    &seen.fingerprintResult, &seen.fingerprint, &seen.problems}) {
        PutText(&out, *text);
    }
    return out;
}

std::optional<Observation> Deserialize(const std::string& in) {
    Observation seen;
    std::size_t at = 0;
    std::string count;
    if (!TakeText(in, &at, &count)) return std::nullopt;
    seen.objects.resize(std::stoul(count));
    for (std::string& line : seen.objects) {
        if (!TakeText(in, &at, &line)) return std::nullopt;
    }
    for (std::string* text : {&seen.macList, &seen.firstMac, &seen.disk, &seen.machineKind, &seen.fingerprintResult,
                              &seen.fingerprint, &seen.problems}) {
        if (!TakeText(in, &at, text)) return std::nullopt;
    }
    return seen;
}

bool CanRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Folders 0755 and files 0644 (links keep theirs), so that any user may read
// the tree.
void OpenToEveryone(const std::string& root) {
    fs::permissions(root, fs::perms(0755));
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_symlink()) continue;
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
    }
}

// How the child ends when it cannot observe.
enum ChildStatus {
    kObserved = 0,
    kCannotDrop = 10,
    kTreeClosed = 11,
    kStillReadable = 12,
    kBrokenPipe = 13,
    kNoUserNamespace = 14,
    kThreadsNoUserNamespace = 15,
};

// Who reads the tree with the one file it may not read: an unprivileged
// user, or that user as root of a user namespace of their own, where the
// file's owner is no one the namespace knows and root's rights do not reach.
enum class Reader { User, RootOfOwnNamespace };

// Makes the calling process root of a user namespace of its own, its uid
// and gid mapped to what they were.
bool BecomeRootOfOwnNamespace(uid_t uid, gid_t gid) {
    // A process whose ids were just changed is no longer dumpable, and its
    // procfs files are root's: the maps could not be written.
    if (::prctl(PR_SET_DUMPABLE, 1) != 0 || ::unshare(CLONE_NEWUSER) != 0) return false;
    const auto write = [](const char* path, const std::string& text) {
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return written;
    };
    return write("/proc/self/setgroups", "deny") && write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// What the row shows a reader who may read all the tree but the one file.
// Root reads every file whatever its mode (CI and this machine run as
// root), so as root the observation runs in a child process that drops to
// the unprivileged user "nobody". Nothing when that cannot be, with the
// reason.
std::optional<Observation> ObserveWithUnreadableFile(const MachineTree& tree, const HostileRow& row, Reader reader,
                                                     std::string* reason) {
    const std::string file = tree.Root() + "/" + row.unreadable;
    OpenToEveryone(tree.Root());
    fs::permissions(file, fs::perms::none);
    if (::geteuid() != 0 && reader == Reader::User) {
        if (CanRead(file)) {
            *reason = "a file of mode 000 is still readable to this user";
            return std::nullopt;
        }
        return Observe(tree.Root(), row);
    }

    const passwd* nobody = ::getpwnam("nobody");
    const bool asRoot = ::geteuid() == 0;
    const uid_t uid = asRoot ? (nobody ? nobody->pw_uid : 65534) : ::geteuid();
    const gid_t gid = asRoot ? (nobody ? nobody->pw_gid : 65534) : ::getegid();
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        *reason = "no pipe";
        return std::nullopt;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (asRoot &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)) {
            ::_exit(kCannotDrop);
        }
        if (reader == Reader::RootOfOwnNamespace && !BecomeRootOfOwnNamespace(uid, gid)) {
            ::_exit(errno == EINVAL ? kThreadsNoUserNamespace : kNoUserNamespace);
        }
        if (::access(tree.Root().c_str(), R_OK | X_OK) != 0) ::_exit(kTreeClosed);
        if (CanRead(file)) ::_exit(kStillReadable);
        const std::string bytes = Serialize(Observe(tree.Root(), row));
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t wrote = ::write(pipeFds[1], bytes.data() + done, bytes.size() - done);
            if (wrote <= 0) ::_exit(kBrokenPipe);
            done += static_cast<std::size_t>(wrote);
        }
        ::_exit(kObserved);
    }
    ::close(pipeFds[1]);
    std::string bytes;
    char buffer[65536];
    ssize_t got;
    while (child > 0 && (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        *reason = "the unprivileged child did not run to its end";
        return std::nullopt;
    }
    switch (WEXITSTATUS(status)) {
        case kObserved: break;
        case kCannotDrop: *reason = "cannot drop to user nobody (uid " + std::to_string(uid) + ")"; return std::nullopt;
        case kTreeClosed: *reason = "user nobody cannot reach the tree at " + tree.Root(); return std::nullopt;
        case kStillReadable: *reason = "a file of mode 000 is still readable to user nobody"; return std::nullopt;
        case kNoUserNamespace: *reason = "this machine lets the user make no user namespace"; return std::nullopt;
        case kThreadsNoUserNamespace:
            // As under qemu-user, whose own thread runs beside the program.
            *reason = "a process with threads may make no user namespace, and this one has them";
            return std::nullopt;
        default:
            *reason = "the unprivileged child ended with " + std::to_string(WEXITSTATUS(status));
            return std::nullopt;
    }
    std::optional<Observation> seen = Deserialize(bytes);
    if (!seen) *reason = "the unprivileged child's observation is cut short";
    return seen;
}

// ---- Hostile inputs at a read point ----

// Unreadable: a file that only root may read, holding what would otherwise
// be read; the row runs as another user (ObserveWithUnreadableFile).
enum class Kind { Bytes, Fifo, Folder, SymlinkLoop, Unreadable };

// One hostile thing to put where the provider reads a file.
struct Input {
    Kind kind;
    std::string bytes;  // for Bytes and Unreadable
};

Input Bytes(std::string bytes) { return {Kind::Bytes, std::move(bytes)}; }

// The entries that stand where a regular file should be: the provider reads
// none of them, and no read of them may hang.
const std::pair<const char*, Input> kNoFileInputs[] = {
    {"a fifo", {Kind::Fifo, ""}},
    {"a folder", {Kind::Folder, ""}},
    {"a symlink loop", {Kind::SymlinkLoop, ""}},
};

void Plant(MachineTree& tree, const std::string& path, const Input& input) {
    switch (input.kind) {
        case Kind::Bytes:
        case Kind::Unreadable: tree.File(path, input.bytes); break;
        case Kind::Fifo: tree.Fifo(path); break;
        case Kind::Folder: tree.Folder(path); break;
        case Kind::SymlinkLoop: {
            const std::string name = fs::path(path).filename().string();
            tree.Link(path, name + ".loop");
            tree.Link(path + ".loop", name);
            break;
        }
    }
}

// A text of exactly size bytes: text, then filler.
std::string Padded(const std::string& text, std::size_t size, char filler) {
    std::string bytes = text;
    bytes.resize(size, filler);
    return bytes;
}

std::string Repeated(const std::string& piece, std::size_t size) {
    std::string bytes;
    while (bytes.size() < size) bytes += piece;
    bytes.resize(size);
    return bytes;
}

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// An identifier cut at Windows' bound of 199 characters, at the end of its
// instance.
std::string CutToBound(const std::string& id) { return id.substr(0, 199); }

// U+FFFD, which stands for each byte that is not part of valid UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

// What a row gives when its hostile entry cannot be read at all: a link
// round in a loop, which a filter can answer (ELOOP) as easily as the
// kernel. The query that needed it fails, or the property whose fact it is
// fails to read; either way the exports that need it give
// KELVO_E_QUERY_FAILED, and nothing is taken for absence.
constexpr char kReadFailed[] = "(read failed)";
constexpr char kSizedIdentityFailed[] = "GetHardwareIDAExBuf asked for sizes: result 6\n";

void ExpectQueryFailed(HostileRow* row) {
    row->expected.objects.clear();
    row->expected.problems = row->className + " query: 0x80041001\n" + kSizedIdentityFailed;
    row->expected.macList = row->expected.firstMac = row->expected.diskId = "";
    row->fingerprint.result = KELVO_E_QUERY_FAILED;
}

void ExpectDiskPropertiesFailed(HostileRow* row) {
    std::string line;
    for (std::size_t i = 0; i < row->properties.size(); ++i) line += i == 0 ? kReadFailed : " | "s + kReadFailed;
    row->expected.objects = {line};
    row->expected.problems = kSizedIdentityFailed;
    row->expected.diskId = "";
    row->fingerprint.result = KELVO_E_QUERY_FAILED;
}

// ---- Read point: an interface's address ----

// eth0's address is the hostile one; eth1 beside it is as the kernel writes
// it. mac: what eth0's MACAddress shows.
HostileRow AddressRow(const std::string& what, const Input& input, const std::string& mac) {
    const std::string other = "02:FC:00:00:00:02";
    const bool qualifies = mac != "(null)";
    HostileRow row;
    row.what = "address " + what;
    row.build = [input](MachineTree& tree) {
        AddInterface(tree, {"eth0", "2", "1", std::nullopt, "0x1003", true});
        AddInterface(tree, {"eth1", "3", "1", "02:fc:00:00:00:02", "0x1003", true});
        Plant(tree, "sys/class/net/eth0/address", input);
    };
    row.className = "Win32_NetworkAdapter";
    row.properties = {"Name", "MACAddress"};
    row.expected = {{"eth0 | " + mac, "eth1 | " + other}, qualifies ? mac + ";;;" + other : other,
                    qualifies ? mac : other, ""};
    if (input.kind == Kind::Unreadable) row.unreadable = "sys/class/net/eth0/address";
    if (input.kind == Kind::SymlinkLoop) ExpectQueryFailed(&row);
    return row;
}

void AddAddressRows(std::vector<HostileRow>* rows) {
    const std::string mac = "02:FC:00:00:00:01";
    rows->push_back(AddressRow("as the kernel writes it", Bytes("02:fc:00:00:00:01\n"), mac));
    // Read as a C string, the first 17 bytes would be a whole address.
    rows->push_back(AddressRow("NUL bytes after the address", Bytes("02:fc:00:00:00:01\0\0" "1\n"s),
                               "(null)"));
    rows->push_back(AddressRow("NUL bytes in place of a digit", Bytes("02:fc:00:00:00:\0\0\n"s),
                               "(null)"));
    rows->push_back(AddressRow("invalid UTF-8 in place of a digit", Bytes("02:fc:00:00:00:\xC3\x28\n"), "(null)"));
    rows->push_back(AddressRow("a 1 MiB line", Bytes("02:fc:00:00:00:01" + Repeated(":02", kMebibyte) + "\n"),
                               "(null)"));
    // Trailing line feeds are dropped: read whole, this would be the address.
    rows->push_back(AddressRow("larger than the read limit", Bytes(Padded("02:fc:00:00:00:01", kReadLimit + 1, '\n')),
                               "(null)"));
    for (const auto& [what, input] : kNoFileInputs) rows->push_back(AddressRow(what, input, "(null)"));
    rows->push_back(AddressRow("unreadable", {Kind::Unreadable, "02:fc:00:00:00:01\n"}, "(null)"));
}

// ---- Read point: a disk's serial ----

// A virtio disk whose serial (sys/block/vda/serial) is the hostile one, with
// a udev record that gives another: serial is what SerialNumber shows and
// instance the end of the PNPDeviceID.
HostileRow SerialRow(const std::string& what, const Input& input, const std::string& serial,
                     const std::string& instance) {
    const std::string id = CutToBound("SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\" + instance);
    HostileRow row;
    row.what = "serial " + what;
    row.build = [input](MachineTree& tree) {
        AddDisk(tree, {"vda", "pci0000:00/0000:00:02.0/virtio1", {}, {{"dev", "254:0\n"}}, ""});
        tree.File("run/udev/data/b254:0", "E:ID_SERIAL=VIRTIO_UDEV-SERIAL\nE:ID_SERIAL_SHORT=UDEV-SERIAL\n");
        Plant(tree, "sys/block/vda/serial", input);
    };
    row.className = "Win32_DiskDrive";
    row.properties = {"SerialNumber", "PNPDeviceID"};
    row.expected = {{serial + " | " + id}, "", "", id};
    row.fingerprint.diskSerial = serial == "(null)" ? "" : serial;
    if (input.kind == Kind::Unreadable) row.unreadable = "sys/block/vda/serial";
    if (input.kind == Kind::SymlinkLoop) ExpectDiskPropertiesFailed(&row);
    return row;
}

void AddSerialRows(std::vector<HostileRow>* rows) {
    const auto fallback = [rows](const std::string& what, const Input& input) {
        rows->push_back(SerialRow(what, input, "UDEV-SERIAL", "UDEV-SERIAL"));
    };
    rows->push_back(SerialRow("as the kernel writes it", Bytes("vm-disk-01\0\0\0\0"s), "vm-disk-01",
                              "VM-DISK-01"));
    rows->push_back(SerialRow("NUL bytes inside", Bytes("vm\0disk\0" "01\0\0"s), "vmdisk01", "VMDISK01"));
    fallback("only NUL bytes", Bytes(std::string(20, '\0')));
    // Each byte outside ASCII is an underscore in the identifier.
    rows->push_back(SerialRow("invalid UTF-8", Bytes("vm\xFF" "disk\xC3(01"),
                              "vm" + kReplacement + "disk" + kReplacement + "(01", "VM_DISK_(01"));
    const std::string mebibyte = Repeated("0123456789abcdef", kMebibyte);
    rows->push_back(SerialRow("a 1 MiB line", Bytes(mebibyte + "\n"), mebibyte, Upper(mebibyte)));
    // virtio pads its serial with NUL bytes: padded up to the limit it is
    // read, one byte more and it is not.
    rows->push_back(SerialRow("exactly the read limit", Bytes(Padded("vm-disk-01", kReadLimit, '\0')), "vm-disk-01",
                              "VM-DISK-01"));
    fallback("larger than the read limit", Bytes(Padded("vm-disk-01", kReadLimit + 1, '\0')));
    for (const auto& [what, input] : kNoFileInputs) fallback(what, input);
    fallback("unreadable", {Kind::Unreadable, "vm-disk-01"});
}

// ---- Read point: a disk's udev record ----

// A SATA disk whose udev record (run/udev/data/b8:0) is the hostile one. The
// kernel cuts its model to 16 characters and shows no serial, but a world
// wide name; udev has the whole model and the serial.
HostileRow UdevRow(const std::string& what, const Input& input, const std::string& model, const std::string& serial,
                   const std::string& id) {
    HostileRow row;
    row.what = "udev record " + what;
    row.build = [input](MachineTree& tree) {
        AddDisk(tree, {"sda",
                       "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0",
                       {{"vendor", "ATA     \n"}, {"model", "WDC WD40EFRX-68N\n"}, {"wwid", "naa.50014ee2b5a1c3d4\n"}},
                       {{"dev", "8:0\n"}},
                       ""});
        Plant(tree, "run/udev/data/b8:0", input);
    };
    row.className = "Win32_DiskDrive";
    row.properties = {"Model", "SerialNumber", "PNPDeviceID"};
    row.expected = {{model + " | " + serial + " | " + id}, "", "", id};
    row.fingerprint.diskSerial = serial == "(null)" ? "" : serial;
    if (input.kind == Kind::Unreadable) row.unreadable = "run/udev/data/b8:0";
    if (input.kind == Kind::SymlinkLoop) ExpectDiskPropertiesFailed(&row);
    return row;
}

void AddUdevRows(std::vector<HostileRow>* rows) {
    const std::string model = "WDC WD40EFRX-68N32N0";
    const std::string serial = "WD-WCC7K1234567";
    const std::string modelLine = "E:ID_MODEL_ENC=WDC\\x20WD40EFRX-68N32N0\\x20\\x20\n";
    const std::string serialLine = "E:ID_SERIAL_SHORT=WD-WCC7K1234567\n";
    const std::string id = "SCSI\\DISK&VEN_WDC&PROD_WD40EFRX-68N32N0\\WD-WCC7K1234567";
    // Without the record: the cut model, and the world wide name.
    const auto withoutUdev = [rows](const std::string& what, const Input& input) {
        rows->push_back(UdevRow(what, input, "WDC WD40EFRX-68N", "(null)",
                                "SCSI\\DISK&VEN_WDC&PROD_WD40EFRX-68N\\NAA.50014EE2B5A1C3D4"));
    };
    rows->push_back(UdevRow("as udev writes it", Bytes(modelLine + serialLine), model, serial, id));
    // A NUL inside a key makes another key; inside a value it is left out.
    rows->push_back(UdevRow("NUL bytes",
                            Bytes(modelLine + "E:ID_SERIAL\0_SHORT=FAKE\nE:ID_SERIAL_SHORT=WD-WCC7K\0" "1234567\n"s),
                            model, serial, id));
    rows->push_back(UdevRow("an escaped NUL byte",
                            Bytes("E:ID_MODEL_ENC=WDC\\x20WD40EFRX\\x00-68N32N0\n" + serialLine), model, serial, id));
    // A raw byte and an escaped one that are no UTF-8.
    rows->push_back(UdevRow("invalid UTF-8", Bytes("E:ID_MODEL_ENC=WDC\\x20WD40EF\\xffRX\xC3\n" + serialLine),
                            "WDC WD40EF" + kReplacement + "RX" + kReplacement, serial,
                            "SCSI\\DISK&VEN_WDC&PROD_WD40EF_RX_\\WD-WCC7K1234567"));
    const std::string mebibyte = Repeated("0123456789abcdef", kMebibyte);
    rows->push_back(UdevRow("a 1 MiB line", Bytes(modelLine + "E:ID_SERIAL_SHORT=" + mebibyte + "\n"), model, mebibyte,
                            CutToBound("SCSI\\DISK&VEN_WDC&PROD_WD40EFRX-68N32N0\\" + Upper(mebibyte))));
    withoutUdev("larger than the read limit", Bytes(Padded(modelLine + serialLine, kReadLimit + 1, '\n')));
    for (const auto& [what, input] : kNoFileInputs) withoutUdev(what, input);
    withoutUdev("unreadable", {Kind::Unreadable, modelLine + serialLine});

    // The record is named by sys/block/sda/dev; a dev that is a path would
    // lead out of the udev database, here through b8:0 (a folder) to a
    // record at the root of the tree.
    HostileRow path = UdevRow("named by a path in dev", {Kind::Folder, ""}, "WDC WD40EFRX-68N", "(null)",
                              "SCSI\\DISK&VEN_WDC&PROD_WD40EFRX-68N\\NAA.50014EE2B5A1C3D4");
    path.build = [build = path.build, record = modelLine + serialLine](MachineTree& tree) {
        build(tree);
        tree.File("sys/block/sda/dev", "8:0/../../../../record\n");
        tree.File("record", record);
    };
    rows->push_back(path);
}

// ---- Read points: cpuinfo, the present processors ----

// One processor package of one processor, cpu0, described by cpuinfo.
HostileRow ProcessorRow(const std::string& what, const std::string& cpuinfo, const std::string& name,
                        const std::string& manufacturer) {
    HostileRow row;
    row.what = what;
    row.build = [cpuinfo](MachineTree& tree) {
        tree.File("sys/devices/system/cpu/cpu0/topology/physical_package_id", "0\n");
        tree.File("proc/cpuinfo", cpuinfo);
    };
    row.className = "Win32_Processor";
    row.properties = {"DeviceID", "Name", "Manufacturer"};
    row.expected = {{"CPU0 | " + name + " | " + manufacturer}, "", "", ""};
    return row;
}

void AddCpuInfoRows(std::vector<HostileRow>* rows) {
    const std::string entry = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8700\n";
    const std::string name = Repeated("Intel(R) Core(TM) ", kMebibyte);
    const std::string longEntry = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: " + name + "\n";
    rows->push_back(ProcessorRow("cpuinfo a 1 MiB line", longEntry + "flags\t\t: fpu\n", name, "GenuineIntel"));
    // A file that cannot be read whole tells nothing.
    rows->push_back(ProcessorRow("cpuinfo larger than the read limit",
                                 Padded(entry + "flags\t\t:", kReadLimit + 1, ' '), "(null)", "(null)"));

    // A present list of more processors than a number holds is not
    // believed: the processors are the cpu<n> folders.
    HostileRow present =
        ProcessorRow("cpu present list past any count", entry, "Intel(R) Core(TM) i7-8700", "GenuineIntel");
    present.build = [build = present.build](MachineTree& tree) {
        build(tree);
        std::string ranges = "0-999999999999999999";
        for (int i = 0; i < 10; ++i) ranges += ",0-999999999999999999";
        tree.File("sys/devices/system/cpu/present", ranges + "\n");
    };
    rows->push_back(present);

    // An Arm processor's Main ID Register: a file that is not the kernel's
    // one number, or no regular file, gives way to cpuinfo, whose fields
    // here are not as the kernel writes them either. The rows' trees have no
    // CPUID, so each gives no identifier.
    const auto armRow = [](const std::string& what, const Input& midr, const std::string& cpuinfo) {
        HostileRow row;
        row.what = what;
        const std::string file = "sys/devices/system/cpu/cpu0/regs/identification/midr_el1";
        row.build = [midr, cpuinfo, file](MachineTree& tree) {
            tree.File("sys/devices/system/cpu/cpu0/topology/physical_package_id", "0\n");
            Plant(tree, file, midr);
            tree.File("proc/cpuinfo", cpuinfo);
        };
        row.className = "Win32_Processor";
        row.properties = {"DeviceID", "ProcessorId", "Manufacturer"};
        row.expected = {{"CPU0 | (null) | (null)"}, "", "", ""};
        if (midr.kind == Kind::Unreadable) row.unreadable = file;
        if (midr.kind == Kind::SymlinkLoop) ExpectQueryFailed(&row);
        return row;
    };
    const std::string noFields = "processor\t: 0\nBogoMIPS\t: 50.00\n\n";
    rows->push_back(armRow("midr_el1 a 1 MiB number", Bytes("0x1" + Repeated("0", kMebibyte) + "\n"), noFields));
    rows->push_back(armRow("midr_el1 NUL bytes", Bytes("0x0000\0\0000000410fd0c1\n"s), noFields));
    rows->push_back(armRow("midr_el1 larger than the read limit", Bytes(Padded("0x00000000410fd0c1", kReadLimit + 1, '\n')),
                           noFields));
    for (const auto& [what, input] : kNoFileInputs) {
        rows->push_back(armRow("midr_el1 " + std::string(what), input, noFields));
    }
    // Kept for root, as no kernel keeps it: absent to every other user.
    rows->push_back(armRow("midr_el1 unreadable", {Kind::Unreadable, "0x00000000410fd0c1\n"}, noFields));
    rows->push_back(armRow("cpuinfo CPU part a 1 MiB number", {Kind::Folder, ""},
                           "processor\t: 0\nCPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x3\n"
                           "CPU part\t: 0x1" + Repeated("0", kMebibyte) + "\nCPU revision\t: 1\n\n"));
}

// ---- Read point: the names of the entries ----

void AddEntryRows(std::vector<HostileRow>* rows) {
    HostileRow name;
    name.what = "interface name of invalid UTF-8";
    name.build = [](MachineTree& tree) {
        AddInterface(tree, {"eth0", "2", "1", "02:fc:00:00:00:01", "0x1003", true});
        AddInterface(tree, {"wl\xFF" "an0", "3", "1", "02:fc:00:00:00:02", "0x1003", false});
    };
    name.className = "Win32_NetworkAdapter";
    name.properties = {"Name", "MACAddress"};
    name.expected = {{"eth0 | 02:FC:00:00:00:01", "wl" + kReplacement + "an0 | 02:FC:00:00:00:02"},
                     "02:FC:00:00:00:01;;;02:FC:00:00:00:02", "02:FC:00:00:00:01", ""};
    rows->push_back(name);

    // Where an interface's folder should be.
    HostileRow loop = name;
    loop.what = "interface entry a symlink loop";
    loop.build = [](MachineTree& tree) {
        AddInterface(tree, {"eth1", "3", "1", "02:fc:00:00:00:02", "0x1003", true});
        Plant(tree, "sys/class/net/eth0", {Kind::SymlinkLoop, ""});
    };
    ExpectQueryFailed(&loop);
    rows->push_back(loop);
}

// ---- Many entries ----

// 10,000 interfaces whose index order is the reverse of their names' order.
void AddManyInterfacesRow(std::vector<HostileRow>* rows) {
    constexpr int kCount = 10000;
    const auto address = [](int k) {
        char text[18];
        std::snprintf(text, sizeof text, "02:00:00:00:%02X:%02X", k >> 8, k & 0xFF);
        return std::string(text);
    };
    HostileRow row;
    row.what = "10,000 interfaces";
    row.build = [address](MachineTree& tree) {
        for (int k = 0; k < kCount; ++k) {
            AddInterface(tree, {"eth" + std::to_string(k), std::to_string(kCount + 1 - k), "1", address(k), "0x1003",
                                false});
        }
    };
    row.className = "Win32_NetworkAdapter";
    row.properties = {"Name", "Index", "MACAddress"};
    for (int k = kCount - 1; k >= 0; --k) {
        row.expected.objects.push_back("eth" + std::to_string(k) + " | I4 " + std::to_string(kCount + 1 - k) + " | " +
                                       address(k));
        if (!row.expected.macList.empty()) row.expected.macList += ";;;";
        row.expected.macList += address(k);
    }
    row.expected.firstMac = address(kCount - 1);
    rows->push_back(row);
}

// sda, sdb, ..., sdz, sdaa, ...: the k-th sd disk (from 0).
std::string SdName(int k) {
    std::string letters;
    for (int count = k + 1; count > 0; count = (count - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('a' + (count - 1) % 26));
    }
    return "sd" + letters;
}

// 10,000 disks, whose disk order (sdz before sdaa) is not their names'.
void AddManyDisksRow(std::vector<HostileRow>* rows) {
    constexpr int kCount = 10000;
    HostileRow row;
    row.what = "10,000 disks";
    row.build = [](MachineTree& tree) {
        for (int k = 0; k < kCount; ++k) {
            tree.File("sys/block/" + SdName(k) + "/serial", "SN" + std::to_string(k) + "\n");
        }
    };
    row.className = "Win32_DiskDrive";
    row.properties = {"Index", "PNPDeviceID"};
    for (int k = 0; k < kCount; ++k) {
        row.expected.objects.push_back("I4 " + std::to_string(k) + " | SCSI\\DISK&VEN_&PROD_\\SN" + std::to_string(k));
    }
    row.expected.diskId = "SCSI\\DISK&VEN_&PROD_\\SN" + std::to_string(kCount - 1);
    row.fingerprint.diskSerial = "SN" + std::to_string(kCount - 1);
    rows->push_back(row);
}

// ---- Read points: the machine kind's files and the firmware's strings ----

// A process without a tracer: what a machine-kind row's tree has besides
// its hostile file. A tree is no procfs, so no row proves the first user
// namespace or the want of a filter, and every row's flags are 3.
void AddProcessFiles(MachineTree& tree) { tree.File("proc/self/status", "Name:\tkelvo\nTracerPid:\t0\n"); }

// A row whose hostile file is one the machine kind reads, with a firmware
// string shown beside it (Win32_ComputerSystem's Manufacturer).
HostileRow KindRow(const std::string& what, const std::string& path, const Input& input, const std::string& kind,
                   const std::string& manufacturer = "(null)") {
    HostileRow row;
    row.what = what;
    row.build = [path, input](MachineTree& tree) {
        AddProcessFiles(tree);
        Plant(tree, path, input);
    };
    row.className = "Win32_ComputerSystem";
    row.properties = {"Manufacturer"};
    row.expected.objects = {manufacturer};
    row.expected.machineKind = kind;
    if (input.kind == Kind::Unreadable) row.unreadable = path;
    if (input.kind == Kind::SymlinkLoop) {
        row.expected.machineKind = "result 6";
        if (path == "sys/class/dmi/id/sys_vendor") row.expected.objects = {kReadFailed};
    }
    // The fingerprint reads the machine kind too.
    if (row.expected.machineKind == "result 6") row.fingerprint.result = KELVO_E_QUERY_FAILED;
    return row;
}

void AddMachineKindRows(std::vector<HostileRow>* rows) {
    // The kernel's release is read to the end of its first line, within a
    // bound: a WSL kernel names itself in the first few bytes.
    const std::string release = "proc/sys/kernel/osrelease";
    rows->push_back(KindRow("osrelease of WSL as the kernel writes it", release,
                            Bytes("5.15.153.1-microsoft-standard-WSL2\n"), "none | wsl | 3"));
    rows->push_back(KindRow("osrelease a 1 MiB line naming WSL at its end", release,
                            Bytes(Repeated("6.1.0-13-amd64 ", kMebibyte) + "WSL2\n"), "none | none | 3"));
    rows->push_back(KindRow("osrelease a 1 MiB line naming WSL at its start", release,
                            Bytes("5.15-WSL2 " + Repeated("x", kMebibyte) + "\n"), "none | wsl | 3"));
    rows->push_back(KindRow("osrelease larger than the read limit", release,
                            Bytes(Padded("4.4.0-19041-Microsoft", kReadLimit + 1, '\n')), "none | wsl | 3"));
    for (const auto& [what, input] : kNoFileInputs) {
        rows->push_back(KindRow("osrelease " + std::string(what), release, input, "none | none | 3"));
    }

    // A firmware string ends at its zero byte, as SMBIOS strings do.
    const std::string vendor = "sys/class/dmi/id/sys_vendor";
    rows->push_back(KindRow("sys_vendor NUL bytes after QEMU", vendor, Bytes("QEMU\0\0VMware\n"s), "qemu | none | 3",
                            "QEMU"));
    rows->push_back(KindRow("sys_vendor NUL bytes inside a name", vendor, Bytes("innotek\0 GmbH\n"s), "none | none | 3",
                            "innotek"));
    rows->push_back(KindRow("sys_vendor only NUL bytes", vendor, Bytes(std::string(64, '\0')), "none | none | 3", ""));
    rows->push_back(KindRow("sys_vendor invalid UTF-8", vendor, Bytes("QEMU\xFF\xC3\n"), "qemu | none | 3",
                            "QEMU" + kReplacement + kReplacement));
    for (const auto& [what, input] : kNoFileInputs) {
        rows->push_back(KindRow("sys_vendor " + std::string(what), vendor, input, "none | none | 3"));
    }

    // Whatever stands at .dockerenv counts, as systemd counts it: the
    // engine leaves an empty file, but a folder there is there too. A link
    // round in a loop leads nowhere.
    rows->push_back(KindRow("dockerenv a folder", ".dockerenv", {Kind::Folder, ""}, "none | docker | 3"));
    rows->push_back(KindRow("dockerenv a fifo", ".dockerenv", {Kind::Fifo, ""}, "none | docker | 3"));
    // A loop is no absence: a filter can answer ELOOP as easily as the kernel.
    rows->push_back(KindRow("dockerenv a symlink loop", ".dockerenv", {Kind::SymlinkLoop, ""}, ""));
    rows->push_back(KindRow("dockerenv unreadable", ".dockerenv", {Kind::Unreadable, ""}, "none | docker | 3"));

    // A manager's name is the file's first line; a line past the bound
    // names no manager, but still a container.
    const std::string container = "run/systemd/container";
    const std::string mebibyte = Repeated("lxc-libvirt", kMebibyte);
    rows->push_back(KindRow("run systemd container of 1 MiB", container, Bytes(mebibyte + "\n"),
                            "none | container-other | 3"));
    rows->push_back(KindRow("run systemd container a name and 1 MiB after it", container,
                            Bytes("lxc\n" + mebibyte), "none | lxc | 3"));
    rows->push_back(KindRow("run systemd container NUL bytes", container, Bytes("lxc\0\0\n"s),
                            "none | container-other | 3"));
    rows->push_back(KindRow("run systemd container larger than the read limit", container,
                            Bytes(Padded("docker", kReadLimit + 1, '\n')), "none | docker | 3"));
    for (const auto& [what, input] : kNoFileInputs) {
        rows->push_back(KindRow("run systemd container " + std::string(what), container, input, "none | none | 3"));
    }
    // There, but not to be read: the machine did not say, which is no
    // machine without a container.
    rows->push_back(KindRow("run systemd container unreadable", container, {Kind::Unreadable, "lxc\n"}, "result 6"));

    // The SMBIOS BIOS Information structure: its first 20 bytes are read,
    // whatever follows; anything but a regular file tells nothing. The
    // kernel keeps it for root: to every other user the bit is unknown,
    // and a machine that only the bit shows to be virtual is none.
    const std::string smbios = "sys/firmware/dmi/entries/0-0/raw";
    std::string structure(0x18, '\0');
    structure[1] = 0x18;
    structure[0x13] = 0x1C;  // UEFI, targeted content distribution, a virtual machine
    rows->push_back(KindRow("SMBIOS structure with the bit and 1 MiB after it", smbios,
                            Bytes(structure + Repeated("EDK II", kMebibyte) + "\0\0"s), "vm-other | none | 3"));
    rows->push_back(KindRow("SMBIOS structure larger than the read limit", smbios,
                            Bytes(Padded(structure, kReadLimit + 1, '\0')), "vm-other | none | 3"));
    for (const auto& [what, input] : kNoFileInputs) {
        rows->push_back(KindRow("SMBIOS structure " + std::string(what), smbios, input, "none | none | 3"));
    }
    rows->push_back(KindRow("SMBIOS structure unreadable", smbios, {Kind::Unreadable, structure + "\0\0"s},
                            "none | none | 3"));
}

// ---- Read points: the system UUID, the OS machine id ----

constexpr char kUuid[] = "4c4c4544-0042-3510-8052-b4c04f4e4e32";
constexpr char kMachineId[] = "3d1219c7c4c5404aaa1f6d2a48adfda4";

// A machine whose product_uuid is the hostile input: uuid is what UUID
// shows, "(null)" for nothing.
HostileRow UuidRow(const std::string& what, const Input& input, const std::string& uuid) {
    HostileRow row;
    row.what = "product_uuid " + what;
    row.build = [input](MachineTree& tree) {
        tree.File("sys/class/dmi/id/sys_vendor", "QEMU\n");
        Plant(tree, "sys/class/dmi/id/product_uuid", input);
    };
    row.className = "Win32_ComputerSystemProduct";
    row.properties = {"UUID"};
    row.expected.objects = {uuid};
    row.fingerprint.systemUuid = uuid == "(null)" ? "" : uuid;
    if (input.kind == Kind::Unreadable) row.unreadable = "sys/class/dmi/id/product_uuid";
    if (input.kind == Kind::SymlinkLoop) {
        row.expected.objects = {kReadFailed};
        row.fingerprint.result = KELVO_E_QUERY_FAILED;
    }
    return row;
}

void AddUuidRows(std::vector<HostileRow>* rows) {
    const std::string uuid = Upper(kUuid);
    rows->push_back(UuidRow("as the kernel writes it", Bytes(kUuid + "\n"s), uuid));
    // The firmware's string ends at its first zero byte.
    rows->push_back(UuidRow("NUL bytes after it", Bytes(kUuid + "\0\0junk\n"s), uuid));
    rows->push_back(UuidRow("NUL bytes inside", Bytes("4c4c4544-00\0" "42-3510-8052-b4c04f4e4e32\n"s), "4C4C4544-00"));
    rows->push_back(UuidRow("invalid UTF-8", Bytes("4c4c4544-0042-3510-8052-b4c04f4e4e\xC3\x28\n"),
                            "4C4C4544-0042-3510-8052-B4C04F4E4E" + kReplacement + "("));
    rows->push_back(UuidRow("a 1 MiB line", Bytes(Repeated(kUuid, kMebibyte) + "\n"), "(null)"));
    rows->push_back(UuidRow("the placeholder of firmware without one", Bytes("03000200-0400-0500-0006-000700080009\n"),
                            "03000200-0400-0500-0006-000700080009"));
    for (const auto& [what, input] : kNoFileInputs) rows->push_back(UuidRow(what, input, "(null)"));
    // As on every Linux machine for any user but root.
    rows->push_back(UuidRow("unreadable", {Kind::Unreadable, kUuid + "\n"s}, "(null)"));
}

// A machine whose etc/machine-id is the hostile input, with or without
// var/lib/dbus/machine-id beside it: machineId is what the registry's
// MachineGuid holds then, result the fingerprint's.
HostileRow MachineIdRow(const std::string& what, const Input& input, bool withDbus, const std::string& machineId,
                        int result = KELVO_OK) {
    HostileRow row;
    row.what = "machine-id " + what;
    row.build = [input, withDbus](MachineTree& tree) {
        Plant(tree, "etc/machine-id", input);
        if (withDbus) tree.File("var/lib/dbus/machine-id", "0c2b1f9e8d7a4b6c9e5f3a2d1c0b9a88\n");
    };
    row.className = "Win32_ComputerSystemProduct";
    row.properties = {"UUID"};
    row.expected.objects = {"(null)"};
    row.fingerprint.machineId = machineId;
    row.fingerprint.result = result;
    if (input.kind == Kind::Unreadable) row.unreadable = "etc/machine-id";
    if (input.kind == Kind::SymlinkLoop) row.fingerprint.result = KELVO_E_QUERY_FAILED;
    return row;
}

void AddMachineIdRows(std::vector<HostileRow>* rows) {
    const std::string dbus = "0c2b1f9e8d7a4b6c9e5f3a2d1c0b9a88\n";
    rows->push_back(MachineIdRow("as systemd writes it", Bytes(kMachineId + "\n"s), true, kMachineId + "\n"s));
    rows->push_back(MachineIdRow("not made yet", Bytes("uninitialized\n"), false, "uninitialized\n"));
    rows->push_back(MachineIdRow("NUL bytes inside", Bytes("3d1219c7c4c5404a\0aa1f6d2a48adfda4\n"s), false,
                                 "3d1219c7c4c5404a\0aa1f6d2a48adfda4\n"s));
    rows->push_back(MachineIdRow("only NUL bytes", Bytes(std::string(33, '\0')), false, std::string(33, '\0')));
    // Longer than any machine id: the part is absent, whatever it starts with.
    rows->push_back(MachineIdRow("a 1 MiB line", Bytes(Repeated(kMachineId, kMebibyte) + "\n"), false, ""));
    rows->push_back(MachineIdRow("larger than the read limit", Bytes(Padded(kMachineId, kReadLimit + 1, '\n')), true,
                                 ""));
    rows->push_back(MachineIdRow("invalid UTF-8", Bytes("3d1219c7c4c5404aaa1f6d2a48adfd\xC3\x28\n"), false,
                                 "3d1219c7c4c5404aaa1f6d2a48adfd" + kReplacement + "(\n"));
    // Where no file stands, the OS keeps its id in the D-Bus file.
    for (const auto& [what, input] : kNoFileInputs) rows->push_back(MachineIdRow(what, input, true, dbus));
    rows->push_back(MachineIdRow("missing, without the D-Bus file either", {Kind::Folder, ""}, false, ""));
    // A file there that cannot be read is a failed read, never a machine
    // without an id: the fingerprint is refused, not made without its part.
    rows->push_back(MachineIdRow("unreadable", {Kind::Unreadable, kMachineId + "\n"s}, true, "",
                                 KELVO_E_QUERY_FAILED));
}

std::vector<HostileRow> HostileRows() {
    std::vector<HostileRow> rows;
    AddAddressRows(&rows);
    AddSerialRows(&rows);
    AddUdevRows(&rows);
    AddCpuInfoRows(&rows);
    AddEntryRows(&rows);
    AddManyInterfacesRow(&rows);
    AddManyDisksRow(&rows);
    AddMachineKindRows(&rows);
    AddUuidRows(&rows);
    AddMachineIdRows(&rows);
    return rows;
}

// ---- The table ----

// At most 120 bytes of a text, and its length: rows hold texts of 1 MiB.
std::string Clip(const std::string& text) {
    if (text.size() <= 120) return "\"" + text + "\"";
    return "\"" + text.substr(0, 120) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

void ExpectSameText(const std::string& seen, const std::string& expected, const char* what) {
    if (seen == expected) return;
    std::size_t at = 0;
    while (at < seen.size() && at < expected.size() && seen[at] == expected[at]) ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    ADD_FAILURE() << what << " differs at byte " << at << ":\n  seen     " << Clip(seen.substr(from)) << "\n  expected "
                  << Clip(expected.substr(from)) << "\n  (lengths " << seen.size() << " and " << expected.size() << ")";
}

void ExpectSameObjects(const std::vector<std::string>& seen, const std::vector<std::string>& expected) {
    EXPECT_EQ(seen.size(), expected.size()) << "objects";
    for (std::size_t i = 0; i < seen.size() && i < expected.size(); ++i) {
        if (seen[i] != expected[i]) {
            ExpectSameText(seen[i], expected[i], ("object " + std::to_string(i)).c_str());
            return;  // one object is enough to see the fault
        }
    }
}

class HostileMachines : public ::testing::TestWithParam<HostileRow> {};

TEST_P(HostileMachines, GiveWhatTheRulesGive) {
    const HostileRow& row = GetParam();
    MachineTree tree;
    row.build(tree);
    std::vector<std::pair<std::string, Observation>> seenBy;
    std::string skipped;
    if (row.unreadable.empty()) {
        seenBy.emplace_back("this process", Observe(tree.Root(), row));
    } else {
        // The same for an unprivileged user and for that user as root of a
        // namespace of their own: a file the kernel keeps from either is
        // absent, not a failed read. A reader this machine cannot have is
        // said once the others are checked.
        for (const auto& [who, reader] : {std::pair<const char*, Reader>("an unprivileged user", Reader::User),
                                          {"root of a user namespace", Reader::RootOfOwnNamespace}}) {
            std::string reason;
            std::optional<Observation> observed = ObserveWithUnreadableFile(tree, row, reader, &reason);
            if (observed) {
                seenBy.emplace_back(who, *observed);
            } else {
                skipped += std::string(skipped.empty() ? "" : "; ") + "no unreadable file on this machine for " + who +
                           ": " + reason;
            }
        }
    }
    for (const auto& [who, seen] : seenBy) {
        SCOPED_TRACE(who);
        EXPECT_EQ(seen.problems, row.expected.problems);
        ExpectSameObjects(seen.objects, row.expected.objects);
        ExpectSameText(seen.macList, row.expected.macList, "the MAC list");
        ExpectSameText(seen.firstMac, row.expected.firstMac, "the first MAC");
        ExpectSameText(seen.disk, encoding_test::CoderText(row.expected.diskId), "the disk text");
        if (!row.expected.machineKind.empty()) ExpectSameText(seen.machineKind, row.expected.machineKind, "the machine kind");
        EXPECT_EQ(seen.fingerprintResult, std::to_string(row.fingerprint.result));
        if (row.fingerprint.result == KELVO_OK) ExpectSameText(seen.fingerprint, ExpectedFingerprint(row), "the fingerprint");
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

INSTANTIATE_TEST_SUITE_P(HostileMachine, HostileMachines, ::testing::ValuesIn(HostileRows()),
                         [](const ::testing::TestParamInfo<HostileRow>& info) {
                             std::string name;
                             for (char c : info.param.what) {
                                 name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                                             ? c
                                             : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace kelvo_test
