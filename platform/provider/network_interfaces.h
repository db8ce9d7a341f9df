// The network interfaces of the machine (sys/class/net), with the facts both
// network classes draw on. Both classes answer from one reading of the
// interfaces, so a consumer that pairs adapters with configurations by
// position pairs each interface with itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_export.h"
#include "platform/com/wmi_provider.h"
#include "platform/provider/machine_root.h"

namespace kelvo_com {

// What the network classes need of one interface; a fact that can change no
// property is not read (the flags of a port, the address of an interface
// that is not of Ethernet type).
struct NetworkInterface {
    std::string name;
    std::optional<long long> index;              // ifindex
    std::optional<long long> type;               // ARPHRD_* from "type"
    std::optional<std::string> address;          // "address" as the kernel writes it
    std::optional<long long> addressAssignType;  // NET_ADDR_* from "addr_assign_type"
    std::optional<unsigned long long> flags;     // IFF_* from "flags"
    bool hasMaster = false;                      // a "master" link: a port of a bridge, bond or team
};

// The attributes of one interface a reading hands over (sys/class/net/<if>/...).
enum class InterfaceText {
    Ifindex,
    Type,
    Master,  // the "master" link: any text when it is there
    Flags,
    AddrAssignType,
    Address,
};

// Gives an attribute's text, or nothing where the file (or link) is not
// there. Each is asked for at most once, and only when a property needs it:
// the flags not of a port, the address and its assign type only of an
// Ethernet-type interface.
using InterfaceTextSource = std::function<std::optional<std::string>(InterfaceText which)>;

// The interface named name, from the texts source gives, whatever their
// bytes.
KELVO_COM_API NetworkInterface NetworkInterfaceFromTexts(const std::string& name, const InterfaceTextSource& source);

// Every interface, by interface index; those whose index cannot be read
// come last, by name. The interfaces are a set that existed at one instant:
// on the live machine one rtnetlink dump with no change of any link from
// before it to after the reading of what only sysfs tells (see
// live_links.h), read again while a change came between; a machine tree
// (a test's, which nothing changes) is read from its files. Throws
// ReadingRanOutOfTime where the machine kept changing past the deadline,
// and without a deadline MachineReadFailure after kMostLinkReadings.
std::vector<NetworkInterface> ReadNetworkInterfaces(const MachineRoot& root, const ReadingDeadline& deadline);

// How often a reading without a deadline starts again before it fails.
inline constexpr int kMostLinkReadings = 200;

// A reading that had to start again went on past its deadline.
struct ReadingRanOutOfTime {};

// ARPHRD_ETHER: wired Ethernet, Wi-Fi and the virtual Ethernet kinds.
bool IsEthernetType(const NetworkInterface& nic);

// The hardware address as Windows shows it ("02:FC:00:00:00:01") for an
// Ethernet-type interface with a well-formed, non-zero address that the
// kernel did not make up at random; nothing for every other interface.
KELVO_COM_API std::optional<std::string> WindowsMacAddress(const NetworkInterface& nic);

// Whether Windows would call the interface's configuration IP-enabled:
// FALSE for a port of a bridge, bond or team (its master holds the
// protocol binding), else whether it is administratively up; nothing when
// the flags cannot be read.
KELVO_COM_API std::optional<bool> WindowsIpEnabled(const NetworkInterface& nic);

// Whether the interface sits on a bus device (PCI, USB, virtio, ...): it has
// a "device" link. Read when asked, not with the interfaces.
bool IsOnBusDevice(const MachineRoot& root, const std::string& name);

}  // namespace kelvo_com
