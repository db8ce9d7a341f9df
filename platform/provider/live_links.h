// The network links of this process's network namespace as rtnetlink tells
// them: all of them in one dump, and whether any link changed while a
// reading went on. A dump of hundreds of links takes a few system calls
// where sysfs takes several per link, so a reading fits between the changes
// of a machine whose links come and go.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kelvo_com {

// One link as RTM_NEWLINK shows it, in sysfs' words.
struct LiveLink {
    std::string name;                    // IFLA_IFNAME
    long long index = 0;                 // ifi_index
    unsigned type = 0;                   // ifi_type: ARPHRD_*
    unsigned flags = 0;                  // ifi_flags: IFF_*
    std::optional<std::string> address;  // IFLA_ADDRESS as sysfs writes it: "02:fc:00:00:00:01"
    bool hasMaster = false;              // IFLA_MASTER: a port of a bridge, bond or team
};

// Watches this network namespace for a change of any link (one made,
// removed, brought up or down, given another address or master), from its
// construction on.
class LinkChangeWatch {
public:
    // Throws MachineReadFailure when rtnetlink cannot be asked.
    LinkChangeWatch();
    ~LinkChangeWatch();
    LinkChangeWatch(const LinkChangeWatch&) = delete;
    LinkChangeWatch& operator=(const LinkChangeWatch&) = delete;

    // Whether a link changed since the watch began (or too many changed to
    // be kept, which is a change as well).
    bool SawChange() const;

private:
    int m_socket;
};

// Every link, in the order the kernel dumps them; nothing when the kernel
// says the list changed during the dump (NLM_F_DUMP_INTR). Throws
// MachineReadFailure when the dump cannot be made.
std::optional<std::vector<LiveLink>> DumpLiveLinks();

}  // namespace kelvo_com
