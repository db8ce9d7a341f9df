// COM on a thread: per-thread apartments, object creation and proxy security.
#pragma once

#include "platform/com/com_types.h"

enum tagCOINIT {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
};

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define RPC_C_AUTHN_NONE 0
#define RPC_C_AUTHN_WINNT 10
#define RPC_C_AUTHN_DEFAULT (-1)
#define RPC_C_AUTHZ_NONE 0
#define RPC_C_AUTHN_LEVEL_DEFAULT 0
#define RPC_C_AUTHN_LEVEL_CALL 3
#define RPC_C_IMP_LEVEL_DEFAULT 0
#define RPC_C_IMP_LEVEL_IMPERSONATE 3
#define EOAC_NONE 0

typedef void* RPC_AUTH_IDENTITY_HANDLE;

extern "C" {

// Apartments belong to threads. The first successful initialisation of a
// thread gives S_OK and fixes its model; a further one in the same model gives
// S_FALSE, one in the other model RPC_E_CHANGED_MODE. Every successful call
// (S_OK or S_FALSE) is balanced by one CoUninitialize; a CoUninitialize on a
// thread without COM does nothing.
//
// CoInitialize enters a single-threaded apartment, like CoInitializeEx with
// COINIT_APARTMENTTHREADED. CoInitializeEx refuses unknown flags with
// E_INVALIDARG.
KELVO_COM_API HRESULT CoInitialize(LPVOID pvReserved) KELVO_COM_NAME(CoInitialize);
KELVO_COM_API HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) KELVO_COM_NAME(CoInitializeEx);
KELVO_COM_API void CoUninitialize(void) KELVO_COM_NAME(CoUninitialize);

// Knows one class, CLSID_WbemLocator, an in-process server that hands out
// IID_IWbemLocator and IID_IUnknown. CO_E_NOTINITIALIZED on a thread without
// COM, E_POINTER for a null ppv, CLASS_E_NOAGGREGATION for an outer object,
// REGDB_E_CLASSNOTREG for another class or a context without
// CLSCTX_INPROC_SERVER, E_NOINTERFACE for another interface. *ppv is null
// after every failure.
KELVO_COM_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                       REFIID riid, LPVOID* ppv) KELVO_COM_NAME(CoCreateInstance);

// Proxies are the objects that stand for the WMI service: the services object
// and its enumerators. CO_E_NOTINITIALIZED on a thread without COM,
// E_INVALIDARG for a null proxy, E_NOINTERFACE for anything that is not a
// proxy (the locator and class objects live in the caller's process). The
// blanket itself changes nothing here.
KELVO_COM_API HRESULT CoSetProxyBlanket(IUnknown* pProxy, DWORD dwAuthnSvc, DWORD dwAuthzSvc,
                                        OLECHAR* pServerPrincName, DWORD dwAuthnLevel,
                                        DWORD dwImpLevel, RPC_AUTH_IDENTITY_HANDLE pAuthInfo,
                                        DWORD dwCapabilities) KELVO_COM_NAME(CoSetProxyBlanket);

}  // extern "C"
