#include "platform/provider/network_interfaces.h"

#include <algorithm>

#include "platform/provider/machine_text.h"

namespace kelvo_com {

namespace {

constexpr long long kArphrdEther = 1;
const char kNetFolder[] = "sys/class/net";

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::vector<NetworkInterface> ReadNetworkInterfaces(const MachineRoot& root) {
    std::vector<NetworkInterface> nics;
    for (const std::string& name : root.List(kNetFolder)) {
        const std::string folder = JoinPath(kNetFolder, name);
        // The folder also holds plain files (bonding_masters), which are no
        // interfaces.
        if (!root.IsDirectory(folder)) continue;

        NetworkInterface nic;
        nic.name = name;
        if (auto text = root.ReadText(JoinPath(folder, "ifindex"))) nic.index = ParseDecimal(*text);
        if (auto text = root.ReadText(JoinPath(folder, "type"))) nic.type = ParseDecimal(*text);
        if (auto text = root.ReadText(JoinPath(folder, "address"))) nic.address = TrimBlanks(*text);
        if (auto text = root.ReadText(JoinPath(folder, "flags"))) nic.flags = ParseHex(*text);
        nic.onBusDevice = root.IsLink(JoinPath(folder, "device"));
        nics.push_back(std::move(nic));
    }
    std::sort(nics.begin(), nics.end(), [](const NetworkInterface& a, const NetworkInterface& b) {
        if (a.index.has_value() != b.index.has_value()) return a.index.has_value();
        if (a.index && *a.index != *b.index) return *a.index < *b.index;
        return a.name < b.name;
    });
    return nics;
}

bool IsEthernetType(const NetworkInterface& nic) { return nic.type && *nic.type == kArphrdEther; }

std::optional<std::string> WindowsMacAddress(const NetworkInterface& nic) {
    if (!IsEthernetType(nic) || !nic.address) return std::nullopt;
    const std::string& text = *nic.address;
    // Six two-digit groups joined by ':'.
    if (text.size() != 17) return std::nullopt;
    bool allZero = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i % 3 == 2) {
            if (text[i] != ':') return std::nullopt;
        } else {
            if (!IsHexDigit(text[i])) return std::nullopt;
            if (text[i] != '0') allZero = false;
        }
    }
    if (allZero) return std::nullopt;
    return UpperAscii(text);
}

}  // namespace kelvo_com
