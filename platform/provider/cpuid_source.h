// Where the provider's CPUID comes from. CPUID is an instruction, not a file
// in the machine tree, so the provider takes it from a function: the live
// provider executes the instruction, a test of a machine tree passes fixed
// leaves (or none, as on a processor without CPUID).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/com/com_export.h"
#include "platform/cpuid_registers.h"

namespace kelvo_com {

// The registers of a leaf, or nothing where the processor has no such leaf
// (or no CPUID at all). Called from any thread.
using CpuidSource = std::function<std::optional<CpuidRegisters>(uint32_t leaf)>;

// The instruction itself (ExecuteCpuid).
KELVO_COM_API std::optional<CpuidRegisters> ExecuteCpuidLeaf(uint32_t leaf);

}  // namespace kelvo_com
