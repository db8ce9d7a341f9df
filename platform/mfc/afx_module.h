// The module registration of the MFC-style layer.
//
// The process has one module state. Modules that use the layer register their
// runtime classes and class factories in its two lists, usually from static
// initialisers. An extension library keeps the classes and factories it
// registers to itself: its raw entry hook parks the heads of both lists in
// m_pClassInit and m_pFactoryInit and empties them before the library's
// static initialisers run; AfxInitExtensionModule, from its DllMain, then takes
// what was registered in between into the library's AFX_EXTENSION_MODULE and
// gives the process its lists back. So the process's lists never point into
// a library that may be unloaded.
//
// The module state is changed inside loader notifications, which the loader
// runs one at a time; the layer takes no lock of its own.
#pragma once

#include "kelvo/afx_export.h"
#include "platform/wmi_platform.h"

namespace kelvo_mfc {

// A runtime class as the module state lists it: its name and the next class.
struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    CRuntimeClass* m_pNextClass;
};

// A class factory as the module state lists it: its class and the next one.
struct COleObjectFactory {
    CRuntimeClass* m_pRuntimeClass;
    COleObjectFactory* m_pNextFactory;
};

// A list linked through a member of its nodes, newest first. It owns nothing.
template <typename TNode, TNode* TNode::*pNextMember>
struct CTypedSimpleList {
    TNode* m_pHead = nullptr;

    bool IsEmpty() const noexcept { return m_pHead == nullptr; }
    TNode* GetHead() const noexcept { return m_pHead; }
    static TNode* GetNext(const TNode* pNode) noexcept { return pNode->*pNextMember; }
    void AddHead(TNode* pNode) noexcept {
        pNode->*pNextMember = m_pHead;
        m_pHead = pNode;
    }
};

typedef CTypedSimpleList<CRuntimeClass, &CRuntimeClass::m_pNextClass> CRuntimeClassList;
typedef CTypedSimpleList<COleObjectFactory, &COleObjectFactory::m_pNextFactory> COleObjectFactoryList;

struct AFX_MODULE_STATE {
    CRuntimeClassList m_classList;
    CRuntimeClass* m_pClassInit = nullptr;  // the head parked while a library loads
    COleObjectFactoryList m_factoryList;
    COleObjectFactory* m_pFactoryInit = nullptr;  // likewise for the factories
};

// What an extension library keeps of itself; all zero until it is registered.
struct AFX_EXTENSION_MODULE {
    BOOL bInitialized;
    HINSTANCE hModule;
    HINSTANCE hResource;
    CRuntimeClass* pFirstSharedClass;  // the classes the library registered
    COleObjectFactory* pFirstSharedFactory;  // the factories it registered
};

// The process's module state; the same object on every thread.
KELVO_MFC_API AFX_MODULE_STATE* AfxGetModuleState() noexcept;

// Registers the extension library hModule: takes the classes and factories
// registered since its raw entry hook parked the lists, and puts the parked
// heads back. TRUE also when the record was already registered (nothing then
// changes). FALSE for a null hModule; the parked heads are put back all the
// same, so the process keeps its lists when the library fails to load.
KELVO_MFC_API BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HINSTANCE hModule) noexcept;

// Unregisters the library: the record returns to all zero. bAll asks to free
// the library's objects in the chain of extension libraries too; this layer
// keeps no such chain, so both forms do the same. A record that was never
// registered is left alone.
KELVO_MFC_API void AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE) noexcept;

}  // namespace kelvo_mfc

using kelvo_mfc::AFX_EXTENSION_MODULE;
using kelvo_mfc::AFX_MODULE_STATE;
using kelvo_mfc::AfxGetModuleState;
using kelvo_mfc::AfxInitExtensionModule;
using kelvo_mfc::AfxTermExtensionModule;
using kelvo_mfc::COleObjectFactory;
using kelvo_mfc::CRuntimeClass;
using kelvo_mfc::CRuntimeClassList;
using kelvo_mfc::COleObjectFactoryList;
