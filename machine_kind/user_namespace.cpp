// Whether the process runs in a user namespace other than the machine's
// first one. There a user without rights of their own can mount a sysfs of
// a network namespace of theirs, or bind files over sysfs, and choose what
// Kelvo reads; the identity is still reported, and the flag says whom it
// can be trusted as far as.
#include <string>

#include "exports/kelvo.h"
#include "machine_kind/machine_signals.h"

#if !defined(_WIN32)

namespace {

// The kernel gives the first user namespace this fixed inode (since 3.8).
const char kInitialUserNamespace[] = "user:[4026531837]";

// Whether uid_map maps every id to itself ("0 0 4294967295"), as the first
// namespace's does; an empty map is a namespace not yet set up.
bool IsFullIdentityMap(const std::string& map) {
    std::string line = map.substr(0, map.find('\n'));
    std::string fields[4];
    int count = 0;
    for (std::size_t at = 0; at < line.size();) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        if (at == line.size()) break;
        const std::size_t end = line.find_first_of(" \t", at);
        if (count == 4) return false;
        fields[count++] = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? line.size() : end;
    }
    return count == 3 && fields[0] == "0" && fields[1] == "0" && fields[2] == "4294967295";
}

}  // namespace

unsigned UserNamespaceFlags(CSignalReader& reader) {
    // The namespace's own inode says it outright.
    if (const std::optional<std::string> link = reader.ReadLink("proc/self/ns/user")) {
        return *link == kInitialUserNamespace ? 0u : KELVO_KIND_USER_NAMESPACE;
    }
    if (reader.HasFailed()) return 0;
    // Without the link (an older procfs), the mapping tells, as systemd
    // tells it.
    if (const std::optional<std::string> map = reader.Read("proc/self/uid_map", 4096)) {
        return IsFullIdentityMap(*map) ? 0u : KELVO_KIND_USER_NAMESPACE;
    }
    if (reader.HasFailed()) return 0;
    // Neither: a kernel without user namespaces, where procfs is there all
    // the same; where it is not (masked, or never mounted), nothing tells
    // which namespace this is, and what cannot be told cannot be trusted.
    return reader.Exists("proc/self/status") ? 0u : KELVO_KIND_USER_NAMESPACE;
}

#else

unsigned UserNamespaceFlags(CSignalReader&) { return 0; }

#endif
