// DllMain: the library's registration with the MFC-style layer.
#include "exports/module_entry.h"

// Registers this module on process attach and ends that on detach; thread notifications simply
// succeed.
AFX_EXTENSION_MODULE ExtensionModule;

// KelvoDllEntry calls through this before the runtime's entry on attach, after it on detach.
BOOL(WINAPI* const _pRawDllMain)(HINSTANCE, DWORD, LPVOID) = &RawDllMain;

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID /*lpReserved*/) {
    switch (dwReason) {
        case DLL_PROCESS_ATTACH:
            return AfxInitExtensionModule(ExtensionModule, hInstance) ? TRUE : FALSE;
        case DLL_PROCESS_DETACH:
            AfxTermExtensionModule(ExtensionModule, FALSE);
            return TRUE;
        default:
            return TRUE;
    }
}
