// The container: the signals of systemd-detect-virt's order, then the one
// Windows has. Cgroup paths are no signal: under cgroup v2 every process
// shows "0::/" in its own namespace, inside a container or not.
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "machine_kind/machine_signals.h"
#include "machine_kind/process_status.h"
#include "platform/ascii_text.h"

namespace {

using ContainerSignal = std::optional<ContainerKind> (*)(CSignalReader& reader);

#if !defined(_WIN32)

// A one-line file of the kernel or of a container manager is read this far;
// a longer line names nothing known.
constexpr std::size_t kLineLimit = 4096;
// Pid 1's environment, where "container=" is looked for.
constexpr std::size_t kEnvironmentLimit = 1u << 20;

// The names container managers write for themselves ("container=docker").
struct ContainerName {
    const char* name;
    ContainerKind kind;
};

const ContainerName kContainerNames[] = {
    {"lxc", ContainerKind::Lxc},
    {"lxc-libvirt", ContainerKind::LxcLibvirt},
    {"systemd-nspawn", ContainerKind::SystemdNspawn},
    {"docker", ContainerKind::Docker},
    {"podman", ContainerKind::Podman},
    {"rkt", ContainerKind::Rkt},
    {"wsl", ContainerKind::Wsl},
    {"proot", ContainerKind::Proot},
    {"pouch", ContainerKind::Pouch},
};

// Files that two container engines leave in the container. They come last,
// after the managers' own word: a .dockerenv can end up in any image.
std::optional<ContainerKind> WellKnownFiles(CSignalReader& reader) {
    if (reader.Exists("run/.containerenv")) return ContainerKind::Podman;
    if (reader.Exists(".dockerenv")) return ContainerKind::Docker;
    return std::nullopt;
}

// What a manager's name stands for; a name not in the list is still a
// container. "oci" names a format, not a manager: the files may tell more.
ContainerKind ContainerOfName(CSignalReader& reader, const std::string& name) {
    if (name == "oci") {
        const std::optional<ContainerKind> files = WellKnownFiles(reader);
        return files ? *files : ContainerKind::Other;
    }
    for (const ContainerName& known : kContainerNames) {
        if (name == known.name) return known.kind;
    }
    return ContainerKind::Other;
}

// OpenVZ shows proc/vz inside its containers and on the host; proc/bc only
// on the host.
std::optional<ContainerKind> OpenVzFiles(CSignalReader& reader) {
    if (!reader.Exists("proc/vz")) return std::nullopt;
    if (reader.Exists("proc/bc")) return std::nullopt;
    return ContainerKind::OpenVz;
}

// WSL's kernels name themselves in their release ("5.15.90.1-microsoft-
// standard-WSL2", "4.4.0-19041-Microsoft").
std::optional<ContainerKind> WslKernelRelease(CSignalReader& reader) {
    const std::optional<std::string> release = reader.ReadLine("proc/sys/kernel/osrelease", kLineLimit);
    if (!release) return std::nullopt;
    if (release->find("Microsoft") != std::string::npos || release->find("WSL") != std::string::npos) {
        return ContainerKind::Wsl;
    }
    return std::nullopt;
}

// A process id as procfs writes it: decimal digits, no leading zero.
bool IsProcessId(const std::string& text) {
    if (text.empty() || text.size() > 10 || text[0] == '0') return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// proot runs its guest under ptrace, so the guest's tracer is proot.
std::optional<ContainerKind> ProotTracer(CSignalReader& reader) {
    const std::optional<std::string> status = reader.Read("proc/self/status", 64 * 1024);
    if (!status) return std::nullopt;
    const std::optional<std::string> tracer = StatusField(*status, "TracerPid");
    if (!tracer || !IsProcessId(*tracer)) return std::nullopt;
    const std::optional<std::string> name =
        reader.ReadLine("proc/" + *tracer + "/comm", kLineLimit, CSignalReader::Refused::IsAbsent);
    if (name && StartsWith(*name, "proot")) return ContainerKind::Proot;
    return std::nullopt;
}

// The file a container manager leaves for any process of the container,
// under /run/host or by systemd's own pid 1.
std::optional<ContainerKind> NameInFile(CSignalReader& reader, const char* path) {
    const std::optional<std::string> name = reader.ReadLine(path, kLineLimit);
    if (!name) return std::nullopt;
    return ContainerOfName(reader, *name);
}

std::optional<ContainerKind> HostContainerManager(CSignalReader& reader) {
    return NameInFile(reader, "run/host/container-manager");
}

std::optional<ContainerKind> SystemdContainerFile(CSignalReader& reader) {
    return NameInFile(reader, "run/systemd/container");
}

// "container=" in pid 1's environment, which only its owner (or root)
// may read: where it cannot be read it tells nothing.
std::optional<ContainerKind> PidOneEnvironment(CSignalReader& reader) {
    const std::optional<std::string> environment =
        reader.Read("proc/1/environ", kEnvironmentLimit, CSignalReader::Refused::IsAbsent);
    if (!environment) return std::nullopt;
    constexpr std::string_view kName = "container=";
    for (std::size_t at = 0; at < environment->size();) {
        std::size_t end = environment->find('\0', at);
        if (end == std::string::npos) end = environment->size();
        const std::string_view entry = std::string_view(*environment).substr(at, end - at);
        if (StartsWith(entry, kName)) return ContainerOfName(reader, std::string(entry.substr(kName.size())));
        at = end + 1;
    }
    return std::nullopt;
}

#endif

// A Windows container runs the container execution agent, cexecsvc; no
// other Windows does. The service's key tells no engine, so it names a
// container of no known kind.
std::optional<ContainerKind> WindowsContainerService(CSignalReader& reader) {
    if (reader.RegistryKeyExists(HKEY_LOCAL_MACHINE, OLESTR("SYSTEM\\CurrentControlSet\\Services\\cexecsvc"), 0)) {
        return ContainerKind::Other;
    }
    return std::nullopt;
}

// The signals in their order: the first that names a container decides.
const ContainerSignal kContainerSignals[] = {
#if !defined(_WIN32)
    OpenVzFiles,           // proc/vz without proc/bc
    WslKernelRelease,      // "Microsoft" or "WSL" in proc/sys/kernel/osrelease
    ProotTracer,           // a tracer named proot
    HostContainerManager,  // run/host/container-manager
    SystemdContainerFile,  // run/systemd/container
    PidOneEnvironment,     // container= in pid 1's environment
    WellKnownFiles,        // run/.containerenv, then .dockerenv
#endif
    WindowsContainerService,  // HKLM\SYSTEM\CurrentControlSet\Services\cexecsvc
};

}  // namespace

ContainerKind DecideContainer(CSignalReader& reader) {
    for (ContainerSignal signal : kContainerSignals) {
        const std::optional<ContainerKind> kind = signal(reader);
        if (reader.HasFailed()) return ContainerKind::None;
        if (kind) return *kind;
    }
    return ContainerKind::None;
}
