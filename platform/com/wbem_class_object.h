// One result object of a query. Internal to the stand-in.
#pragma once

#include <string>

#include "platform/com/wbem_interfaces.h"
#include "platform/com/wmi_provider.h"

namespace kelvo_com {

// A new class object with one reference, holding its own copy of the data;
// position is its place in the query's results, from 0. WBEM_E_OUT_OF_MEMORY
// when it cannot be made.
HRESULT CreateWbemClassObject(const std::string& className, int position, const WmiObjectData& data,
                              IWbemClassObject** ppObject);

}  // namespace kelvo_com
