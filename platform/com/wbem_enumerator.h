// The forward-only enumerator of one query's results. Internal to the stand-in.
#pragma once

#include <string>
#include <vector>

#include "platform/com/wbem_interfaces.h"
#include "platform/com/wmi_provider.h"

namespace kelvo_com {

// A new enumerator with one reference over a snapshot of the objects;
// WBEM_E_OUT_OF_MEMORY when it cannot be made.
HRESULT CreateWbemEnumerator(const std::string& className, std::vector<WmiObjectData> objects,
                             IEnumWbemClassObject** ppEnum);

}  // namespace kelvo_com
