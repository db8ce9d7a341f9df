// The entry probe: a DLL linked from the very objects of Kelvo.dll's module
// entry (KelvoDllEntry, DllMain, RawDllMain), with the linker routing the
// calls of DllMain and RawDllMain through recording wrappers, and with one
// static object whose construction and destruction mark the runtime's own
// start and end. Its extra exports let the test see the library's record.
#pragma once

#include "platform/mfc/afx.h"

#if defined(KELVO_ENTRY_PROBE_BUILDING)
#define KELVO_ENTRY_PROBE_API __declspec(dllexport)
#else
#define KELVO_ENTRY_PROBE_API __declspec(dllimport)
#endif

extern "C" {

// The probe's ExtensionModule.
KELVO_ENTRY_PROBE_API const AFX_EXTENSION_MODULE* ProbeExtensionModule();

// The runtime class the probe's static object registers while it loads.
KELVO_ENTRY_PROBE_API CRuntimeClass* ProbeRuntimeClass();

}  // extern "C"
