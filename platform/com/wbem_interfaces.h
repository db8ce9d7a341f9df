// The WMI interfaces and constants the library uses.
#pragma once

#include "platform/com/com_types.h"
#include "platform/com/ole_automation.h"

typedef LONG CIMTYPE;

#define WBEM_S_NO_ERROR KelvoHresult(0x00000000u)
#define WBEM_S_FALSE KelvoHresult(0x00000001u)
#define WBEM_S_TIMEDOUT KelvoHresult(0x00040004u)
#define WBEM_E_FAILED KelvoHresult(0x80041001u)
#define WBEM_E_NOT_FOUND KelvoHresult(0x80041002u)
#define WBEM_E_ACCESS_DENIED KelvoHresult(0x80041003u)
#define WBEM_E_INVALID_PARAMETER KelvoHresult(0x80041008u)
#define WBEM_E_INVALID_NAMESPACE KelvoHresult(0x8004100Eu)
#define WBEM_E_INVALID_CLASS KelvoHresult(0x80041010u)
#define WBEM_E_INVALID_QUERY KelvoHresult(0x80041017u)
#define WBEM_E_INVALID_QUERY_TYPE KelvoHresult(0x80041018u)
#define WBEM_E_OUT_OF_MEMORY KelvoHresult(0x80041006u)

enum WBEM_GENERIC_FLAG_TYPE {
    WBEM_FLAG_RETURN_IMMEDIATELY = 0x10,
    WBEM_FLAG_FORWARD_ONLY = 0x20,
};

enum WBEM_TIMEOUT_TYPE {
    WBEM_NO_WAIT = 0,
    WBEM_INFINITE = static_cast<LONG>(0xFFFFFFFFu),
};

struct IWbemContext;
struct IWbemServices;

struct IWbemClassObject : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Get(LPCWSTR wszName, LONG lFlags, VARIANT* pVal, CIMTYPE* pType,
                                          LONG* plFlavor) = 0;

protected:
    ~IWbemClassObject() = default;
};

struct IEnumWbemClassObject : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(LONG lTimeout, ULONG uCount, IWbemClassObject** apObjects,
                                           ULONG* puReturned) = 0;

protected:
    ~IEnumWbemClassObject() = default;
};

struct IWbemServices : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR strQueryLanguage, const BSTR strQuery, LONG lFlags,
                                                IWbemContext* pCtx, IEnumWbemClassObject** ppEnum) = 0;

protected:
    ~IWbemServices() = default;
};

struct IWbemLocator : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR strNetworkResource, const BSTR strUser,
                                                    const BSTR strPassword, const BSTR strLocale,
                                                    LONG lSecurityFlags, const BSTR strAuthority,
                                                    IWbemContext* pCtx, IWbemServices** ppNamespace) = 0;

protected:
    ~IWbemLocator() = default;
};

extern "C" {
KELVO_COM_API extern const CLSID CLSID_WbemLocator;
KELVO_COM_API extern const IID IID_IWbemLocator;
KELVO_COM_API extern const IID IID_IWbemServices;
KELVO_COM_API extern const IID IID_IEnumWbemClassObject;
KELVO_COM_API extern const IID IID_IWbemClassObject;
}
