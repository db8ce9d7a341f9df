// The platform's services besides COM and WMI that the library reads: the
// registry, CPUID, and on Linux the machine's own files. On Windows these
// are the system's registry functions and the instruction itself;
// elsewhere the stand-in answers them from its provider's machine.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/cpuid_registers.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winreg.h>
#else
#include "platform/com/com_types.h"
#include "platform/machine/machine_services.h"
#include "platform/registry/registry.h"
#endif

// The CPUID leaf (sub-leaf 0): S_OK with *registers set; S_FALSE where the
// processor has no CPUID or no such leaf; E_OUTOFMEMORY where the
// platform's answer needed memory it did not get.
inline HRESULT ReadCpuidLeaf(uint32_t leaf, CpuidRegisters* registers) {
#if defined(_WIN32)
    const std::optional<CpuidRegisters> answer = ExecuteCpuid(leaf);
    if (!answer) return S_FALSE;
    *registers = *answer;
    return S_OK;
#else
    return kelvo_com::MachineCpuid(leaf, registers);
#endif
}
