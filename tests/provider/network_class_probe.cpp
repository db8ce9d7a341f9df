// Prints what the live provider answers for the network classes, one line
// per adapter: name, MACAddress, IPEnabled of its configuration (paired by
// position, as the library pairs them), tab-separated, "(null)" for a null
// value. Both classes are asked through one connection, configurations
// first, as the library asks. The namespace test runs it inside a network
// namespace of its own.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/wbem_interfaces.h"
#include "platform/com/wmi_provider.h"

namespace {

std::string Ascii(const kelvo_com::WmiValue* value) {
    if (value == nullptr) return "(absent)";
    switch (value->type) {
        case VT_NULL: return "(null)";
        case VT_BOOL: return value->flag ? "TRUE" : "FALSE";
        case VT_BSTR: {
            std::string text;
            for (char16_t c : value->text) text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            return text;
        }
        default: return "(type " + std::to_string(value->type) + ")";
    }
}

}  // namespace

int main() {
    std::unique_ptr<kelvo_com::WmiProviderConnection> connection = kelvo_com::LiveProvider().OpenConnection();
    if (!connection) {
        std::fprintf(stderr, "the live provider opens no connection\n");
        return 2;
    }
    std::vector<kelvo_com::WmiObjectData> configurations;
    std::vector<kelvo_com::WmiObjectData> adapters;
    if (connection->QueryClass("Win32_NetworkAdapterConfiguration", &configurations) != WBEM_S_NO_ERROR ||
        connection->QueryClass("Win32_NetworkAdapter", &adapters) != WBEM_S_NO_ERROR) {
        std::fprintf(stderr, "a network query failed\n");
        return 2;
    }
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const kelvo_com::WmiValue* enabled = i < configurations.size() ? configurations[i].Find(u"IPEnabled") : nullptr;
        std::printf("%s\t%s\t%s\n", Ascii(adapters[i].Find(u"Name")).c_str(),
                    Ascii(adapters[i].Find(u"MACAddress")).c_str(), Ascii(enabled).c_str());
    }
    return 0;
}
