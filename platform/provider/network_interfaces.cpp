#include "platform/provider/network_interfaces.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/provider/live_links.h"
#include "platform/provider/machine_text.h"

namespace kelvo_com {

namespace {

constexpr long long kArphrdEther = 1;
// NET_ADDR_RANDOM: the kernel made the address up (veth, ifb, a new bridge).
constexpr long long kAddressRandom = 1;
constexpr unsigned long long kIffUp = 0x1;
const char kNetFolder[] = "sys/class/net";

}  // namespace

// The type is parsed before the Ethernet test and the master link is checked before the flags,
// since each decides whether a later text is asked for. A text that does not parse leaves its
// field empty, just as an absent one does.
NetworkInterface NetworkInterfaceFromTexts(const std::string& name, const InterfaceTextSource& source) {
    NetworkInterface nic;
    nic.name = name;
    if (auto text = source(InterfaceText::Ifindex)) nic.index = ParseDecimal(*text);
    if (auto text = source(InterfaceText::Type)) nic.type = ParseDecimal(*text);
    // A port's configuration is not IP-enabled whatever its flags say.
    nic.hasMaster = source(InterfaceText::Master).has_value();
    if (!nic.hasMaster) {
        if (auto text = source(InterfaceText::Flags)) nic.flags = ParseHex(*text);
    }
    // Only an Ethernet-type interface shows its address.
    if (IsEthernetType(nic)) {
        if (auto text = source(InterfaceText::AddrAssignType)) nic.addressAssignType = ParseDecimal(*text);
        if (auto text = source(InterfaceText::Address)) nic.address = TrimBlanks(*text);
    }
    return nic;
}

namespace {

void SortByIndex(std::vector<NetworkInterface>* nics) {
    std::sort(nics->begin(), nics->end(), [](const NetworkInterface& a, const NetworkInterface& b) {
        if (a.index.has_value() != b.index.has_value()) return a.index.has_value();
        if (a.index && *a.index != *b.index) return *a.index < *b.index;
        return a.name < b.name;
    });
}

// A test's machine tree, from its files.
std::vector<NetworkInterface> ReadTreeInterfaces(const MachineRoot& root) {
    std::vector<NetworkInterface> nics;
    const MachineFolder net = root.Folder(kNetFolder);
    for (const std::string& name : net.List()) {
        // The folder also holds plain files (bonding_masters), which are no
        // interfaces.
        const MachineFolder folder = net.Folder(name);
        if (!folder.IsOpen()) continue;
        nics.push_back(NetworkInterfaceFromTexts(name, [&folder](InterfaceText which) -> std::optional<std::string> {
            switch (which) {
                case InterfaceText::Ifindex: return folder.ReadText("ifindex");
                case InterfaceText::Type: return folder.ReadText("type");
                case InterfaceText::Master:
                    return folder.IsLink("master") ? std::optional<std::string>(std::string()) : std::nullopt;
                case InterfaceText::Flags: return folder.ReadText("flags");
                case InterfaceText::AddrAssignType: return folder.ReadText("addr_assign_type");
                case InterfaceText::Address: return folder.ReadText("address");
            }
            return std::nullopt;
        }));
    }
    return nics;
}

// The flags as sysfs writes them ("0x1003").
std::string FlagsText(unsigned flags) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", flags);
    return text;
}

// The live machine's interfaces from one dump, with what only sysfs tells
// (who chose an address) read for the interfaces that show one, under the
// same rules as a tree's texts.
std::vector<NetworkInterface> InterfacesOfLinks(const MachineRoot& root, const std::vector<LiveLink>& links) {
    std::vector<NetworkInterface> nics;
    nics.reserve(links.size());
    for (const LiveLink& link : links) {
        nics.push_back(NetworkInterfaceFromTexts(link.name, [&](InterfaceText which) -> std::optional<std::string> {
            switch (which) {
                case InterfaceText::Ifindex: return std::to_string(link.index);
                case InterfaceText::Type: return std::to_string(link.type);
                case InterfaceText::Master: return link.hasMaster ? std::optional<std::string>(std::string()) : std::nullopt;
                case InterfaceText::Flags: return FlagsText(link.flags);
                case InterfaceText::AddrAssignType:
                    return root.ReadText(JoinPath(JoinPath(kNetFolder, link.name), "addr_assign_type"));
                case InterfaceText::Address: return link.address;
            }
            return std::nullopt;
        }));
    }
    return nics;
}

bool IsPast(const ReadingDeadline& deadline) {
    return deadline && std::chrono::steady_clock::now() >= *deadline;
}

std::vector<NetworkInterface> ReadLiveInterfaces(const MachineRoot& root, const ReadingDeadline& deadline) {
    for (int reading = 1;; ++reading) {
        // The watch begins before the dump: a change during the dump or the
        // sysfs reads after it shows, and the reading starts again.
        const LinkChangeWatch watch;
        if (const std::optional<std::vector<LiveLink>> links = DumpLiveLinks()) {
            std::vector<NetworkInterface> nics = InterfacesOfLinks(root, *links);
            if (!watch.SawChange()) return nics;
        }
        if (deadline ? IsPast(deadline) : reading >= kMostLinkReadings) {
            if (deadline) throw ReadingRanOutOfTime();
            throw MachineReadFailure("reading the links", EAGAIN, "rtnetlink (the links kept changing)");
        }
    }
}

}  // namespace

std::vector<NetworkInterface> ReadNetworkInterfaces(const MachineRoot& root, const ReadingDeadline& deadline) {
    std::vector<NetworkInterface> nics = root.IsLiveMachine() ? ReadLiveInterfaces(root, deadline) : ReadTreeInterfaces(root);
    SortByIndex(&nics);
    return nics;
}

bool IsEthernetType(const NetworkInterface& nic) { return nic.type && *nic.type == kArphrdEther; }

std::optional<std::string> WindowsMacAddress(const NetworkInterface& nic) {
    if (!IsEthernetType(nic) || !nic.address) return std::nullopt;
    // A random address is no permanent address of the adapter: it changes
    // whenever the interface is made again.
    if (nic.addressAssignType && *nic.addressAssignType == kAddressRandom) return std::nullopt;
    const std::string& text = *nic.address;
    // Six two-digit groups joined by ':'.
    if (text.size() != 17) return std::nullopt;
    bool allZero = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i % 3 == 2) {
            if (text[i] != ':') return std::nullopt;
        } else {
            if (!IsAsciiHexDigit(text[i])) return std::nullopt;
            if (text[i] != '0') allZero = false;
        }
    }
    if (allZero) return std::nullopt;
    return UpperAscii(text);
}

std::optional<bool> WindowsIpEnabled(const NetworkInterface& nic) {
    // Tested before the flags, which stay empty for a port: the other order would answer nothing
    // instead of false.
    if (nic.hasMaster) return false;
    if (!nic.flags) return std::nullopt;
    // Bit 0 alone decides: 0x1003 gives true, 0x1002 gives false.
    return (*nic.flags & kIffUp) != 0;
}

bool IsOnBusDevice(const MachineRoot& root, const std::string& name) {
    return root.IsLink(JoinPath(JoinPath(kNetFolder, name), "device"));
}

}  // namespace kelvo_com
