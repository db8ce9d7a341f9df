/*
 * Splits an extension library's registrations from the process's by swapping list heads; no node
 * is copied or freed.
 */
#include "platform/mfc/afx_module.h"

namespace kelvo_mfc {

namespace {

// Constant-initialised, so it is ready before any module's static
// initialiser or entry runs.
AFX_MODULE_STATE g_moduleState;

}  // namespace

AFX_MODULE_STATE* AfxGetModuleState() noexcept { return &g_moduleState; }

BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE hModule) noexcept {
    if (state.bInitialized) return TRUE;

    AFX_MODULE_STATE* pModuleState = AfxGetModuleState();
    // Must be read before the heads are overwritten. With B parked and C registered since, the
    // record gets C and the list starts at B again.
    CRuntimeClass* pLibraryClasses = pModuleState->m_classList.m_pHead;
    COleObjectFactory* pLibraryFactories = pModuleState->m_factoryList.m_pHead;
    pModuleState->m_classList.m_pHead = pModuleState->m_pClassInit;
    pModuleState->m_factoryList.m_pHead = pModuleState->m_pFactoryInit;

    if (hModule == nullptr) return FALSE;

    state.bInitialized = TRUE;
    state.hModule = hModule;
    state.hResource = hModule;
    state.pFirstSharedClass = pLibraryClasses;
    state.pFirstSharedFactory = pLibraryFactories;
    return TRUE;
}

void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL /*bAll*/) noexcept {
    if (!state.bInitialized) return;
    // Nothing to unlink here: registration already took the library's nodes off the process's
    // lists.
    state = AFX_EXTENSION_MODULE{};
}

}  // namespace kelvo_mfc
