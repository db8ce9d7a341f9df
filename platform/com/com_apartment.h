// COM on a thread: per-thread apartments, object creation and proxy security.
#pragma once

#include "platform/com/com_types.h"

enum tagCOINIT {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
};

#define CLSCTX_INPROC_SERVER 0x1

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

// Enters the calling thread into a single-threaded apartment.
KELVO_COM_API HRESULT CoInitialize(LPVOID pvReserved);
KELVO_COM_API HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
KELVO_COM_API void CoUninitialize(void);

KELVO_COM_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                       REFIID riid, LPVOID* ppv);

KELVO_COM_API HRESULT CoSetProxyBlanket(IUnknown* pProxy, DWORD dwAuthnSvc, DWORD dwAuthzSvc,
                                        OLECHAR* pServerPrincName, DWORD dwAuthnLevel,
                                        DWORD dwImpLevel, RPC_AUTH_IDENTITY_HANDLE pAuthInfo,
                                        DWORD dwCapabilities);

}  // extern "C"
