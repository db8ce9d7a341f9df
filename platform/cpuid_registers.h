// The four registers one CPUID leaf answers with, and the instruction itself
// where the processor has it. Both builds read CPUID in-process: the Windows
// build calls the instruction directly, the Linux stand-in answers through
// its provider (the live one runs the instruction, a test gives fixed leaves).
#pragma once

#include <cstdint>
#include <optional>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

struct CpuidRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
};

// The leaves the library reads.
constexpr uint32_t kCpuidLeafVersion = 1;                     // ProcessorId, the hypervisor bit
constexpr uint32_t kCpuidLeafHypervisor = 0x40000000u;        // the hypervisor's vendor signature
constexpr uint32_t kCpuidLeafHypervisorFeatures = 0x40000003u;  // Hyper-V's partition privileges

// Runs CPUID for the leaf (sub-leaf 0) on x86 and x86-64. Nothing on other
// processors, on an x86 processor without the instruction, and for a basic
// leaf above the highest one the processor lists. Leaves of the hypervisor
// and extended ranges are run as they are: what they give without a
// hypervisor is the processor's business, and the reader checks the
// hypervisor bit of leaf 1 first.
inline std::optional<CpuidRegisters> ExecuteCpuid(uint32_t leaf) {
#if defined(__i386__) || defined(__x86_64__)
    // The highest basic leaf, 0 when the instruction is missing (checked on
    // 32-bit x86). It never changes, and in a virtual machine every CPUID
    // is a trip to the hypervisor, so it is asked once.
    static const unsigned highestBasic = __get_cpuid_max(0, nullptr);
    if (highestBasic == 0 && leaf != 0) return std::nullopt;
    if (leaf < 0x40000000u && leaf > highestBasic) return std::nullopt;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(leaf, 0, eax, ebx, ecx, edx);
    CpuidRegisters registers;
    registers.eax = eax;
    registers.ebx = ebx;
    registers.ecx = ecx;
    registers.edx = edx;
    return registers;
#else
    (void)leaf;
    return std::nullopt;
#endif
}
