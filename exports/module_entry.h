// The module entry of Kelvo.dll (Windows only). The loader calls
// KelvoDllEntry, the DLL's entry point, for every notification. It runs the
// MFC hook RawDllMain around the compiler runtime's own DLL entry
// (DllMainCRTStartup), which starts and ends the runtime and calls DllMain:
//
//   process and thread attach: RawDllMain, the runtime's start, DllMain;
//   process and thread detach: DllMain, the runtime's end, RawDllMain.
//
// The runtime's entry has no hook of its own for RawDllMain, hence this
// entry point on top of it.
#pragma once

#include "platform/mfc/afx.h"

// The library's record with the MFC-style layer; all zero until DllMain
// registers it at process attach.
extern AFX_EXTENSION_MODULE ExtensionModule;

extern "C" {

// Registers the library with the MFC-style layer at process attach and
// unregisters it at process detach; does nothing for thread notifications.
BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);

// At process attach, before any static initialiser of the library, parks the
// heads of the module state's class and factory lists, so that what the
// library registers stays its own. TRUE for every notification.
BOOL WINAPI RawDllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);

// The hook the entry point calls RawDllMain through.
extern BOOL(WINAPI* const _pRawDllMain)(HINSTANCE, DWORD, LPVOID);

// The compiler runtime's DLL entry: starts or ends the runtime and calls
// DllMain.
BOOL WINAPI DllMainCRTStartup(HANDLE hDllHandle, DWORD dwReason, LPVOID lpReserved);

// The DLL's entry point.
BOOL WINAPI KelvoDllEntry(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);

}  // extern "C"

// Puts the heads that RawDllMain parked back at the head of the module
// state's lists, as AfxInitExtensionModule does when it registers the
// library. The entry point calls it when a process attach fails after the
// hook ran: when the runtime's own start fails, DllMain and its registration
// never run, and the host would be left without its lists. Giving back what
// a failed registration already gave back changes nothing.
void GiveBackParkedLists();
