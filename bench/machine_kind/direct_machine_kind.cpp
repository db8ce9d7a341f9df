#include "bench/machine_kind/direct_machine_kind.h"

#include <cpuid.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Exists(const char* path) {
    struct stat info;
    return ::stat(path, &info) == 0;
}

// The first bytes of a file, up to its end; false when it cannot be opened.
bool ReadFile(const char* path, char* buffer, std::size_t size, std::size_t* length) {
    // O_NONBLOCK keeps the open from waiting if the path is a FIFO, and O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    std::size_t total = 0;
    for (;;) {
        // A read may return less than was asked, so the loop goes on to the end, an error or size
        // - 1 bytes; the last byte is kept for the terminator. An error after the open still gives
        // true, with what came before it.
        const ssize_t got = ::read(fd, buffer + total, size - 1 - total);
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
        if (total == size - 1) break;
    }
    ::close(fd);
    buffer[total] = '\0';
    *length = total;
    return true;
}

// The first line of a file.
bool ReadLine(const char* path, char* buffer, std::size_t size) {
    std::size_t length = 0;
    if (!ReadFile(path, buffer, size, &length) || length == 0) return false;
    buffer[std::strcspn(buffer, "\n")] = '\0';
    return true;
}

// Exact names come back as the table's own literal, which outlives the caller's buffer. "oci"
// names no manager, so the marker files decide it.
const char* ContainerOfName(const char* name) {
    static const char* const kNames[] = {"lxc", "lxc-libvirt", "systemd-nspawn", "docker", "podman",
                                         "rkt", "wsl",         "proot",          "pouch"};
    for (const char* known : kNames) {
        if (std::strcmp(name, known) == 0) return known;
    }
    if (std::strcmp(name, "oci") == 0) {
        if (Exists("/run/.containerenv")) return "podman";
        if (Exists("/.dockerenv")) return "docker";
    }
    return "container-other";
}

const char* Container() {
    char text[4096];
    if (Exists("/proc/vz") && !Exists("/proc/bc")) return "openvz";
    if (ReadLine("/proc/sys/kernel/osrelease", text, sizeof text) &&
        (std::strstr(text, "Microsoft") != nullptr || std::strstr(text, "WSL") != nullptr)) {
        return "wsl";
    }
    std::size_t length = 0;
    if (ReadFile("/proc/self/status", text, sizeof text, &length)) {
        const char* tracer = std::strstr(text, "\nTracerPid:");
        if (tracer != nullptr) {
            // The offset 11 is the length of "\nTracerPid:"; strtol skips the tab after it. An
            // untraced process shows 0, which the pid > 0 test below turns away.
            const long pid = std::strtol(tracer + 11, nullptr, 10);
            char path[64], comm[64];
            std::snprintf(path, sizeof path, "/proc/%ld/comm", pid);
            if (pid > 0 && ReadLine(path, comm, sizeof comm) && std::strncmp(comm, "proot", 5) == 0) return "proot";
        }
    }
    if (ReadLine("/run/host/container-manager", text, sizeof text)) return ContainerOfName(text);
    if (ReadLine("/run/systemd/container", text, sizeof text)) return ContainerOfName(text);
    static char environment[1 << 16];
    if (ReadFile("/proc/1/environ", environment, sizeof environment, &length)) {
        // Entries are separated by NUL bytes, so each step is one entry plus its terminator; the
        // NUL that ReadFile adds bounds a last entry cut short.
        for (std::size_t at = 0; at < length; at += std::strlen(environment + at) + 1) {
            if (std::strncmp(environment + at, "container=", 10) == 0) return ContainerOfName(environment + at + 10);
        }
    }
    if (Exists("/run/.containerenv")) return "podman";
    if (Exists("/.dockerenv")) return "docker";
    return "none";
}

const char* FirmwareVendor(int dmi) {
    static const struct {
        const char* prefix;
        const char* kind;
    } kVendors[] = {
        {"KVM", "kvm"},         {"OpenStack", "kvm"},          {"KubeVirt", "kvm"},     {"Amazon EC2", "amazon"},
        {"QEMU", "qemu"},       {"VMware", "vmware"},          {"VMW", "vmware"},       {"innotek GmbH", "oracle"},
        {"VirtualBox", "oracle"}, {"Oracle Corporation", "oracle"}, {"Xen", "xen"},       {"Bochs", "bochs"},
        {"Parallels", "parallels"}, {"BHYVE", "bhyve"},        {"Hyper-V", "microsoft"}, {"Apple Virtualization", "apple"},
        {"Google Compute Engine", "google"},
    };
    // The file order outranks the table order: product_name "KVM" with sys_vendor "QEMU" gives
    // kvm. Prefixes are compared, so the trailing line feed does not matter.
    for (const char* file : {"product_name", "sys_vendor", "board_vendor", "bios_vendor", "product_version"}) {
        char text[256];
        std::size_t length = 0;
        const int fd = ::openat(dmi, file, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        length = got > 0 ? static_cast<std::size_t>(got) : 0;
        text[length] = '\0';
        for (const auto& vendor : kVendors) {
            if (std::strncmp(text, vendor.prefix, std::strlen(vendor.prefix)) == 0) return vendor.kind;
        }
    }
    return nullptr;
}

// The SMBIOS "virtual machine" bit of the BIOS Information structure, which
// root alone may read: 1 set, 0 clear, -1 unknown.
int SmbiosVirtualMachineBit() {
    char structure[21];
    std::size_t length = 0;
    if (!ReadFile("/sys/firmware/dmi/entries/0-0/raw", structure, sizeof structure, &length) || length < 20 ||
        static_cast<unsigned char>(structure[1]) < 20) {
        return -1;
    }
    return (static_cast<unsigned char>(structure[0x13]) & 0x10) != 0 ? 1 : 0;
}

const char* VirtualMachine() {
    // The firmware's strings, through their folder held open, and the
    // SMBIOS bit where they name no virtual machine, or Amazon.
    const char* firmware = nullptr;
    const int dmi = ::open("/sys/class/dmi/id", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dmi >= 0) {
        firmware = FirmwareVendor(dmi);
        ::close(dmi);
    }
    const bool amazon = firmware != nullptr && std::strcmp(firmware, "amazon") == 0;
    const int virtualMachineBit = firmware == nullptr || amazon ? SmbiosVirtualMachineBit() : -1;
    if (amazon && virtualMachineBit == 0) firmware = nullptr;
    const bool otherHeldBack = firmware == nullptr && virtualMachineBit == 1;
    if (firmware != nullptr && (std::strcmp(firmware, "oracle") == 0 || std::strcmp(firmware, "xen") == 0 ||
                                std::strcmp(firmware, "amazon") == 0 || std::strcmp(firmware, "parallels") == 0 ||
                                std::strcmp(firmware, "google") == 0)) {
        return firmware;
    }
    if (Exists("/proc/xen")) return "xen";  // this machine is no Xen dom0
    bool heldBack = false;
    unsigned eax, ebx, ecx, edx;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & 0x80000000u) != 0) {
        __cpuid(0x40000000u, eax, ebx, ecx, edx);
        char signature[13] = {};
        std::memcpy(signature, &ebx, 4);
        std::memcpy(signature + 4, &ecx, 4);
        std::memcpy(signature + 8, &edx, 4);
        if (std::strcmp(signature, "KVMKVMKVM") == 0 || std::strcmp(signature, "Linux KVM Hv") == 0) return "kvm";
        if (std::strcmp(signature, "XenVMMXenVMM") == 0) return "xen";
        if (std::strcmp(signature, "VMwareVMware") == 0) return "vmware";
        if (std::strcmp(signature, "TCGTCGTCGTCG") == 0) return "qemu";
        heldBack = std::strcmp(signature, "Microsoft Hv") == 0;
    }
    if (firmware != nullptr) return firmware;
    char text[256];
    if (ReadLine("/sys/hypervisor/type", text, sizeof text) && std::strcmp(text, "xen") == 0) return "xen";
    if (Exists("/proc/device-tree")) return "vm-other";  // no such machine here
    return heldBack ? "microsoft" : otherHeldBack ? "vm-other" : "none";
}

}  // namespace

// The file system, inode and mount of what a path leads to; false when it
// cannot be told.
struct Identity {
    unsigned long long fileSystem;
    unsigned long long inode;
    unsigned long long mount;
};

bool IdentityOfDescriptor(int fd, Identity* identity) {
    struct statfs filesystem;
    struct statx extended;
    if (::fstatfs(fd, &filesystem) != 0 ||
        ::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &extended) != 0 ||
        (extended.stx_mask & STATX_MNT_ID) == 0) {
        return false;
    }
    *identity = {static_cast<unsigned long long>(filesystem.f_type), extended.stx_ino, extended.stx_mnt_id};
    return true;
}

// The file read whole into the buffer, with its identity; false when either
// cannot be had.
bool ReadIdentified(const char* path, char* buffer, std::size_t size, Identity* identity) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool read = IdentityOfDescriptor(fd, identity);
    std::size_t total = 0;
    while (read) {
        const ssize_t got = ::read(fd, buffer + total, size - 1 - total);
        if (got < 0) read = false;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
        if (total == size - 1) read = false;  // longer than the buffer
    }
    ::close(fd);
    buffer[total] = '\0';
    return read;
}

// Whether procfs proves the first user namespace, and whether its own status
// shows no filter, as the library proves them (on Linux 5.8 and later, which
// this benchmark is run on).
void ReadProcessFlags(DirectMachineKind* kind) {
    kind->userNamespace = true;
    kind->syscallFilter = true;
    Identity proc;
    const int procFd = ::open("/proc", O_PATH | O_CLOEXEC);
    const bool proved = procFd >= 0 && IdentityOfDescriptor(procFd, &proc) && proc.fileSystem == 0x9fa0;
    if (procFd >= 0) ::close(procFd);
    if (!proved) return;

    static char text[1 << 20];
    Identity file;
    if (ReadIdentified("/proc/self/status", text, sizeof text, &file) && file.fileSystem == proc.fileSystem &&
        file.mount == proc.mount) {
        const char* mode = std::strstr(text, "\nSeccomp:");
        kind->syscallFilter = mode != nullptr && std::strtol(mode + 9, nullptr, 10) != 0;
    }
    Identity ns;
    const int nsFd = ::open("/proc/self/ns/user", O_PATH | O_CLOEXEC);
    const bool first = nsFd >= 0 && IdentityOfDescriptor(nsFd, &ns) && ns.fileSystem == 0x6e736673 &&
                       ns.inode == 0xEFFFFFFDu;
    if (nsFd >= 0) ::close(nsFd);
    if (!first || !ReadIdentified("/proc/self/mountinfo", text, sizeof text, &file) || file.mount != proc.mount) {
        return;
    }
    // Reached through no mount mountinfo lists.
    for (const char* line = text; *line != '\0';) {
        if (std::strtoull(line, nullptr, 10) == ns.mount) return;
        line = std::strchr(line, '\n');
        if (line == nullptr) break;
        ++line;
    }
    kind->userNamespace = false;
}

void ReadDirectMachineKind(DirectMachineKind* kind) {
    kind->container = Container();
    kind->virtualMachine = VirtualMachine();
    ReadProcessFlags(kind);
}
