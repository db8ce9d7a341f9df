// The network interfaces of the machine (sys/class/net), with the facts both
// network classes draw on. Both classes list the interfaces in the same
// order, so a consumer that pairs adapters with configurations by position
// pairs each interface with itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/provider/machine_root.h"

namespace kelvo_com {

struct NetworkInterface {
    std::string name;
    std::optional<long long> index;          // ifindex
    std::optional<long long> type;           // ARPHRD_* from "type"
    std::optional<std::string> address;      // "address" as the kernel writes it
    std::optional<unsigned long long> flags; // IFF_* from "flags"
    bool onBusDevice = false;                // has a "device" link
};

// The facts beyond name, index, type and address that a class needs: each
// class reads only its own, since every file read costs a path walk in
// sysfs. What is not read stays as "not known" (no flags, no device).
struct NetworkFactsWanted {
    bool flags = false;
    bool deviceLink = false;
};

// Every interface, by interface index; those whose index cannot be read
// come last, by name.
std::vector<NetworkInterface> ReadNetworkInterfaces(const MachineRoot& root, NetworkFactsWanted wanted);

// ARPHRD_ETHER: wired Ethernet, Wi-Fi and the virtual Ethernet kinds.
bool IsEthernetType(const NetworkInterface& nic);

// The hardware address as Windows shows it ("02:FC:00:00:00:01") for an
// Ethernet-type interface with a well-formed, non-zero address; nothing
// for every other interface.
std::optional<std::string> WindowsMacAddress(const NetworkInterface& nic);

}  // namespace kelvo_com
