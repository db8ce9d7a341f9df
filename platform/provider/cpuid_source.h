// Where the processor identifier comes from. CPUID is an instruction, not a
// file in the machine tree, so the provider takes it from a function: the
// live provider executes the instruction, a test of a machine tree passes a
// fixed answer (or none, as on a processor without CPUID).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/com/com_export.h"

namespace kelvo_com {

// The two registers of CPUID leaf 1 that make up ProcessorId.
struct CpuidLeaf1 {
    uint32_t eax = 0;  // version: stepping, model, family
    uint32_t edx = 0;  // feature flags
};

// Leaf 1 of the processor, or nothing where there is no CPUID.
using CpuidSource = std::function<std::optional<CpuidLeaf1>()>;

// Executes CPUID leaf 1 on x86 and x86-64; nothing on other processors and
// on an x86 processor whose highest leaf is 0.
KELVO_COM_API std::optional<CpuidLeaf1> ExecuteCpuidLeaf1();

}  // namespace kelvo_com
