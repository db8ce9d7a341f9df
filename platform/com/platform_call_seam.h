// How each step of the stand-in shows itself to the current provider: the
// arguments written as text the one way wmi_provider.h describes, the call
// handed to WmiProvider::OnCall, and the provider's answer folded into the
// step's own result. Internal to the stand-in.
#pragma once

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com_types.h"
#include "platform/com/wbem_interfaces.h"
#include "platform/com/wmi_provider.h"

namespace kelvo_com {

// The arguments of one step, written as text.
using StepArgs = std::vector<std::string>;

// Hands the call to the provider and returns its answer.
HRESULT AskProviderWith(WmiProvider& provider, PlatformStep step, StepArgs args, const std::string& className,
                        int index);

// Hands the call to the current provider and returns its answer. makeArgs
// writes the arguments; it runs only for a provider that watches the steps,
// since writing them costs more than many steps themselves. For any other
// provider the answer is S_OK, as its OnCall would give. Without the test
// seam the live provider is the only one, and it watches no step.
template <typename MakeArgs>
HRESULT AskProvider([[maybe_unused]] PlatformStep step, [[maybe_unused]] MakeArgs&& makeArgs,
                    [[maybe_unused]] const std::string& className = std::string(), [[maybe_unused]] int index = 0) {
#if defined(KELVO_TEST_SEAM)
    WmiProvider& provider = CurrentWmiProvider();
    if (!provider.WatchesSteps()) return S_OK;
    return AskProviderWith(provider, step, makeArgs(), className, index);
#else
    return S_OK;
#endif
}

// The result of a step that ran after the provider answered `answer`: a
// failing step keeps its error, a succeeding one returns the provider's other
// success code when it gave one.
inline HRESULT StepResult(HRESULT answer, HRESULT own) { return SUCCEEDED(own) && answer != S_OK ? answer : own; }

// Runs the body of one step. The platform reports results and never throws:
// running out of memory anywhere in the body becomes outOfMemory (COM's
// E_OUTOFMEMORY or WMI's WBEM_E_OUT_OF_MEMORY), and any other exception the
// matching general failure (E_UNEXPECTED, WBEM_E_FAILED), so that nothing
// passes through a COM call into its caller. A body sets its out-pointers
// null before anything that can allocate.
template <typename Body>
HRESULT GuardStep(HRESULT outOfMemory, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (...) {
        return outOfMemory == WBEM_E_OUT_OF_MEMORY ? WBEM_E_FAILED : E_UNEXPECTED;
    }
}

std::string PointerArg(const void* pointer);          // "null" or "set"
std::string TextArg(const OLECHAR* text);             // zero-terminated text, "null"
std::string BstrArg(const OLECHAR* bstr);             // a BSTR by its length, "null"
std::string HexArg(uint32_t value);                   // "0x20"
std::string UnsignedArg(uint32_t value);              // "10"
std::string SignedArg(int32_t value);                 // "-1"
std::string GuidArg(const GUID& guid);                // "{4590F811-1D3A-11D0-891F-00AA004B2E24}"

// The text of a BSTR by its length prefix, as the platform passes BSTRs on.
std::u16string_view BstrView(const OLECHAR* bstr);

}  // namespace kelvo_com
