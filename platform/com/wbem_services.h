// The services object of the root\cimv2 namespace. Internal to the stand-in.
#pragma once

#include "platform/com/wbem_interfaces.h"

namespace kelvo_com {

// A new services object with one reference; WBEM_E_OUT_OF_MEMORY when it
// cannot be made.
HRESULT CreateWbemServices(IWbemServices** ppServices);

}  // namespace kelvo_com
