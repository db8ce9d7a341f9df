// The proc/cpuinfo parser on any text, with any topology. The input:
//   byte 0        bit 0: the text comes from procfs; bits 1 to 3: n, the
//                 number of cpu<k> folders in the topology (k = 0 .. n-1);
//   bytes 1 .. n  the package of cpu<k>: 0xFF "not known", else the byte % 4;
//   2 bytes       the seed of the piece lengths;
//   the rest      the text.
// Properties:
// - fed in pieces of any lengths, empty ones included, the parser stops
//   where it stops when fed the whole text at once, and tells the same;
// - a text that is not procfs's own is always read to its end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/provider/cpu_info.h"
#include "tests/fuzz/fuzz_property.h"

namespace {

using kelvo_com::CpuInfo;
using kelvo_com::CpuInfoEntry;
using kelvo_com::CpuInfoParser;
using kelvo_fuzz::RequireProperty;

bool SameEntry(const CpuInfoEntry& a, const CpuInfoEntry& b) {
    return a.physicalId == b.physicalId && a.modelName == b.modelName && a.vendorId == b.vendorId &&
           a.arm.implementer == b.arm.implementer && a.arm.architecture == b.arm.architecture &&
           a.arm.variant == b.arm.variant && a.arm.part == b.arm.part && a.arm.revision == b.arm.revision;
}

bool SameInfo(const CpuInfo& a, const CpuInfo& b) {
    if (!SameEntry(a.global, b.global) || a.cpus.size() != b.cpus.size()) return false;
    for (auto i = a.cpus.begin(), j = b.cpus.begin(); i != a.cpus.end(); ++i, ++j) {
        if (i->first != j->first || !SameEntry(i->second, j->second)) return false;
    }
    return true;
}

// Whether the parser stopped before the end of the text.
template <typename FeedAll>
bool Stopped(CpuInfoParser& parser, FeedAll&& feedAll) {
    if (!feedAll()) return true;
    parser.Finish();
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize < 1) return 0;
    const bool bFromProcfs = (pData[0] & 1) != 0;
    const size_t nFolders = (pData[0] >> 1) & 7;
    if (nSize < 1 + nFolders + 2) return 0;
    kelvo_com::Topology topology;
    for (size_t k = 0; k < nFolders; ++k) {
        const uint8_t package = pData[1 + k];
        topology[static_cast<long long>(k)] =
            package == 0xFF ? std::nullopt : std::optional<long long>(package % 4);
    }
    uint32_t seed = pData[1 + nFolders] | (pData[2 + nFolders] << 8);
    const size_t nText = 3 + nFolders;
    const std::string_view text(reinterpret_cast<const char*>(pData) + nText, nSize - nText);

    CpuInfoParser whole(topology);
    const bool bWholeStopped = Stopped(whole, [&] { return whole.Feed(text, bFromProcfs); });

    CpuInfoParser pieces(topology);
    const bool bPiecesStopped = Stopped(pieces, [&] {
        size_t nDone = 0;
        while (nDone < text.size()) {
            seed = seed * 1103515245u + 12345u;
            // Mostly short pieces, now and then an empty one.
            const size_t nPiece = std::min<size_t>((seed >> 16) % 40, text.size() - nDone);
            if (!pieces.Feed(text.substr(nDone, nPiece), bFromProcfs)) return false;
            nDone += nPiece;
        }
        return true;
    });

    RequireProperty(bWholeStopped == bPiecesStopped, "pieces stop where the whole text stops");
    RequireProperty(SameInfo(whole.Info(), pieces.Info()), "pieces tell what the whole text tells");
    RequireProperty(bFromProcfs || !bWholeStopped, "a text not from procfs is read to its end");
    return 0;
}
