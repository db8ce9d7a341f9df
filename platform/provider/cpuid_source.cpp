#include "platform/provider/cpuid_source.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace kelvo_com {

std::optional<CpuidLeaf1> ExecuteCpuidLeaf1() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid checks the highest supported leaf first (and, on 32-bit
    // x86, that the instruction exists at all).
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return std::nullopt;
    CpuidLeaf1 leaf;
    leaf.eax = eax;
    leaf.edx = edx;
    return leaf;
#else
    return std::nullopt;
#endif
}

}  // namespace kelvo_com
