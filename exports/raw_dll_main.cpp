// RawDllMain: the MFC hook that runs before the library's static initialisers.
#include "exports/module_entry.h"

// The change is made at process attach alone. Each head is saved before its list is cleared; in
// the other order the host's entries would be lost and GiveBackParkedLists would have only null to
// put back.
BOOL WINAPI RawDllMain(HINSTANCE /*hInstance*/, DWORD dwReason, LPVOID /*lpReserved*/) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        AFX_MODULE_STATE* pModuleState = AfxGetModuleState();
        pModuleState->m_pClassInit = pModuleState->m_classList.m_pHead;
        pModuleState->m_pFactoryInit = pModuleState->m_factoryList.m_pHead;
        pModuleState->m_classList.m_pHead = nullptr;
        pModuleState->m_factoryList.m_pHead = nullptr;
    }
    return TRUE;
}

// The parked heads are copied, not cleared, so a second call stores the same values again.
void GiveBackParkedLists() {
    AFX_MODULE_STATE* pModuleState = AfxGetModuleState();
    pModuleState->m_classList.m_pHead = pModuleState->m_pClassInit;
    pModuleState->m_factoryList.m_pHead = pModuleState->m_pFactoryInit;
}
