// The WMI locator object. Internal to the stand-in.
#pragma once

#include "platform/com/com_types.h"

namespace kelvo_com {

// A new locator with one reference, handed out as riid: IID_IWbemLocator or
// IID_IUnknown, else E_NOINTERFACE. E_OUTOFMEMORY when it cannot be made.
HRESULT CreateWbemLocator(REFIID riid, void** ppv);

}  // namespace kelvo_com
