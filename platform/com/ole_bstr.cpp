// BSTR: one heap block holding the 32-bit byte length, the UTF-16 text and a
// zero character; the BSTR points at the text.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/object_census.h"
#include "platform/com/ole_automation.h"

namespace {

constexpr size_t kPrefixBytes = sizeof(uint32_t);

unsigned char* BlockOf(BSTR bstr) { return reinterpret_cast<unsigned char*>(bstr) - kPrefixBytes; }

uint32_t ByteLengthOf(BSTR bstr) {
    uint32_t bytes;
    std::memcpy(&bytes, BlockOf(bstr), sizeof bytes);
    return bytes;
}

}  // namespace

extern "C" {

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) {
    // The byte length must fit the prefix, with room for the terminator.
    if (cch > (std::numeric_limits<uint32_t>::max() - kPrefixBytes - sizeof(OLECHAR)) / sizeof(OLECHAR)) return nullptr;
    const uint32_t bytes = static_cast<uint32_t>(cch * sizeof(OLECHAR));
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefixBytes + bytes + sizeof(OLECHAR)));
    if (block == nullptr) return nullptr;
    std::memcpy(block, &bytes, sizeof bytes);
    auto* text = reinterpret_cast<OLECHAR*>(block + kPrefixBytes);
    if (pch != nullptr) {
        std::memcpy(text, pch, bytes);
    } else {
        std::memset(text, 0, bytes);
    }
    text[cch] = 0;
    kelvo_com::CensusAddString();
    return text;
}

BSTR SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr) return nullptr;
    size_t length = 0;
    while (psz[length] != 0) ++length;
    if (length > std::numeric_limits<UINT>::max()) return nullptr;
    return SysAllocStringLen(psz, static_cast<UINT>(length));
}

void SysFreeString(BSTR bstr) {
    if (bstr == nullptr) return;
    std::free(BlockOf(bstr));
    kelvo_com::CensusRemoveString();
}

UINT SysStringByteLen(BSTR bstr) { return bstr == nullptr ? 0 : ByteLengthOf(bstr); }

UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

}  // extern "C"
