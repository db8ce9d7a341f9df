/*
 * Forwards to ExecuteCpuid, in a form that a CpuidSource can hold.
 */
#include "platform/provider/cpuid_source.h"

namespace kelvo_com {

std::optional<CpuidRegisters> ExecuteCpuidLeaf(uint32_t leaf) { return ExecuteCpuid(leaf); }

}  // namespace kelvo_com
