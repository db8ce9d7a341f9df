// The answers of COM and WMI steps that the sized exports tell apart.
#pragma once

#include "platform/wmi_platform.h"

// A wait ran out.
inline bool IsWmiTimeout(HRESULT hr) {
    return hr == static_cast<HRESULT>(WBEM_S_TIMEDOUT) || hr == static_cast<HRESULT>(WBEM_E_TIMED_OUT);
}

// Memory ran out, in COM or in WMI.
inline bool IsOutOfMemory(HRESULT hr) {
    return hr == static_cast<HRESULT>(E_OUTOFMEMORY) || hr == static_cast<HRESULT>(WBEM_E_OUT_OF_MEMORY);
}
