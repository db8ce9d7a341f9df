// One network interface made from sysfs attribute texts of any bytes, and
// what the network classes show of it. The input is a list of records, each
// one byte that names what it holds, two bytes of length (high byte first)
// and that many bytes (fewer where the input ends):
//   tag % 6 = 0 ifindex, 1 type, 2 the master link (its bytes do not
//   matter), 3 flags, 4 addr_assign_type, 5 address
// An attribute without a record is a missing file; a later record of a tag
// takes the place of an earlier one.
// Properties, each the rule of platform/provider/README.md stated again:
// - each attribute is asked for at most once; flags never of a port, the
//   address and its assign type only of an Ethernet-type interface;
// - MACAddress is given exactly when the type is 1 (ARPHRD_ETHER), the
//   assign type is not 1 (random), and the address, without blanks at its
//   ends, is six pairs of hexadecimal digits joined by ':' and not all
//   zero; it is then that address in upper case;
// - IPEnabled is FALSE for a port, else the lowest bit of flags read as
//   hexadecimal (with or without 0x, any number of digits whose value fits
//   in 64 bits), and null when the flags are missing or no such number;
// - the index is the decimal number of ifindex (any number of digits whose
//   value fits in a long long, blanks at the ends allowed), else none.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/provider/network_interfaces.h"
#include "tests/fuzz/fuzz_property.h"

namespace {

using kelvo_com::InterfaceText;
using kelvo_fuzz::RequireProperty;

constexpr std::size_t kTextCount = 6;

struct InterfaceInput {
    std::optional<std::string> texts[kTextCount];
};

InterfaceInput ReadInput(const uint8_t* pData, size_t nSize) {
    InterfaceInput input;
    size_t at = 0;
    while (at + 3 <= nSize) {
        const unsigned tag = pData[at] % kTextCount;
        size_t length = (static_cast<size_t>(pData[at + 1]) << 8) | pData[at + 2];
        at += 3;
        if (length > nSize - at) length = nSize - at;
        input.texts[tag] = std::string(reinterpret_cast<const char*>(pData) + at, length);
        at += length;
    }
    return input;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal number between blanks, of digits alone, that a long long holds.
std::optional<long long> Decimal(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view digits = Trimmed(*text);
    if (digits.empty()) return std::nullopt;
    constexpr long long kMost = std::numeric_limits<long long>::max();
    long long value = 0;
    for (char c : digits) {
        if (!IsDigit(c)) return std::nullopt;
        const int digit = c - '0';
        if (value > (kMost - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<bool> LowestBitOfHex(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string_view digits = Trimmed(*text);
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (!IsHexDigit(c)) return std::nullopt;
    }
    // Leading zeros aside, 64 bits hold 16 hexadecimal digits.
    const std::size_t significant = digits.find_first_not_of('0');
    if (significant != std::string_view::npos && digits.size() - significant > 16) return std::nullopt;
    const char last = digits.back();
    const int value = IsDigit(last) ? last - '0' : (last | 0x20) - 'a' + 10;
    return (value & 1) != 0;
}

std::optional<std::string> WindowsAddress(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view address = Trimmed(*text);
    if (address.size() != 17) return std::nullopt;
    std::string upper;
    bool zero = true;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const char c = address[i];
        if (i % 3 == 2 ? c != ':' : !IsHexDigit(c)) return std::nullopt;
        if (i % 3 != 2 && c != '0') zero = false;
        upper += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (zero) return std::nullopt;
    return upper;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const InterfaceInput input = ReadInput(pData, nSize);
    int asked[kTextCount] = {};
    const kelvo_com::NetworkInterface nic =
        kelvo_com::NetworkInterfaceFromTexts("eth0", [&](InterfaceText which) -> std::optional<std::string> {
            ++asked[static_cast<int>(which)];
            return input.texts[static_cast<int>(which)];
        });
    for (int count : asked) RequireProperty(count <= 1, "each attribute is asked for at most once");

    const auto& text = [&](InterfaceText which) -> const std::optional<std::string>& {
        return input.texts[static_cast<int>(which)];
    };
    const bool port = text(InterfaceText::Master).has_value();
    const bool ethernet = Decimal(text(InterfaceText::Type)) == 1;
    RequireProperty(!port || asked[static_cast<int>(InterfaceText::Flags)] == 0, "no flags are read of a port");
    RequireProperty(ethernet || (asked[static_cast<int>(InterfaceText::Address)] == 0 &&
                                 asked[static_cast<int>(InterfaceText::AddrAssignType)] == 0),
                    "no address is read of an interface of another type");

    const bool random = Decimal(text(InterfaceText::AddrAssignType)) == 1;
    const std::optional<std::string> address = WindowsAddress(text(InterfaceText::Address));
    const std::optional<std::string> expectedMac =
        ethernet && !random && address ? address : std::optional<std::string>();
    RequireProperty(kelvo_com::WindowsMacAddress(nic) == expectedMac, "MACAddress as the rule gives it");

    const std::optional<bool> expectedEnabled =
        port ? std::optional<bool>(false) : LowestBitOfHex(text(InterfaceText::Flags));
    RequireProperty(kelvo_com::WindowsIpEnabled(nic) == expectedEnabled, "IPEnabled as the rule gives it");
    RequireProperty(nic.index == Decimal(text(InterfaceText::Ifindex)), "the index of ifindex");
    return 0;
}
