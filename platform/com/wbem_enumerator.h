// The forward-only enumerator of one query's results. Internal to the stand-in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/wbem_interfaces.h"
#include "platform/com/wmi_provider.h"

namespace kelvo_com {

// A new enumerator with one reference over a snapshot of the objects;
// WBEM_E_OUT_OF_MEMORY when it cannot be made.
HRESULT CreateWbemEnumerator(const std::string& className, std::vector<WmiObjectData> objects,
                             IEnumWbemClassObject** ppEnum);

// The reading of a semisynchronous query, made at the enumerator's first
// Next within that call's timeout (see WmiProviderConnection::QueryClassWithin).
using PendingReading = std::function<HRESULT(const ReadingDeadline& deadline, std::vector<WmiObjectData>* objects)>;

// A new enumerator whose objects are read at its first Next: a reading
// that runs out of the Next's time gives WBEM_S_TIMEDOUT with nothing
// returned, and the next Next reads again; a reading that fails makes
// every Next fail with its error.
HRESULT CreatePendingWbemEnumerator(const std::string& className, PendingReading reading,
                                    IEnumWbemClassObject** ppEnum);

}  // namespace kelvo_com
