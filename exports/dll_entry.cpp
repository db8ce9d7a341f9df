// The DLL's entry point: the MFC hook around the compiler runtime's entry.
#include "exports/module_entry.h"

BOOL WINAPI KelvoDllEntry(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved) {
    switch (dwReason) {
        case DLL_PROCESS_ATTACH:
        case DLL_THREAD_ATTACH:
            // The hook first: a refusal ends the notification before the
            // runtime starts.
            if (_pRawDllMain != nullptr && !_pRawDllMain(hInstance, dwReason, lpReserved)) return FALSE;
            if (DllMainCRTStartup(hInstance, dwReason, lpReserved)) return TRUE;
            // A refused process attach, in the runtime's start or in
            // DllMain: the host gets back the lists the hook parked.
            if (dwReason == DLL_PROCESS_ATTACH && _pRawDllMain != nullptr) GiveBackParkedLists();
            return FALSE;

        case DLL_PROCESS_DETACH:
        case DLL_THREAD_DETACH: {
            // The runtime's entry answers FALSE at once for a process attach
            // that never completed; the hook then is not called either.
            BOOL bResult = DllMainCRTStartup(hInstance, dwReason, lpReserved);
            if (bResult && _pRawDllMain != nullptr) bResult = _pRawDllMain(hInstance, dwReason, lpReserved);
            return bResult;
        }

        default:
            return DllMainCRTStartup(hInstance, dwReason, lpReserved);
    }
}
