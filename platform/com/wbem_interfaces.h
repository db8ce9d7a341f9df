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
#define WBEM_E_NOT_SUPPORTED KelvoHresult(0x8004100Cu)
#define WBEM_E_LOCAL_CREDENTIALS KelvoHresult(0x80041064u)
#define WBEM_E_TIMED_OUT KelvoHresult(0x80041069u)

// The CIM types Get reports for the values the stand-in hands out.
enum CIMTYPE_ENUMERATION {
    CIM_EMPTY = 0,
    CIM_SINT32 = 3,
    CIM_STRING = 8,
    CIM_BOOLEAN = 11,
    CIM_UINT8 = 17,
};

enum WBEM_FLAVOR_TYPE {
    WBEM_FLAVOR_ORIGIN_LOCAL = 0x0,
    WBEM_FLAVOR_ORIGIN_PROPAGATED = 0x20,
};

enum WBEM_CONNECT_OPTIONS {
    WBEM_FLAG_CONNECT_REPOSITORY_ONLY = 0x40,
    WBEM_FLAG_CONNECT_USE_MAX_WAIT = 0x80,
};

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

// Get(name, 0, value, type, flavour): WBEM_E_NOT_FOUND for a property the
// object does not have (names compare without regard to case),
// WBEM_E_INVALID_PARAMETER for a null name or flags other than 0. On success
// the VARIANT is overwritten without being cleared: VT_NULL for a null value,
// a fresh BSTR (the caller clears it) for a string, VT_BOOL with VARIANT_TRUE
// or VARIANT_FALSE, VT_I4, VT_UI1. The value, type and flavour pointers may be
// null. WBEM_E_FAILED (WBEM_E_OUT_OF_MEMORY) when the provider could not
// work out a value it reads only when it is first read. On failure the
// VARIANT is left as it was.
struct IWbemClassObject : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Get(LPCWSTR wszName, LONG lFlags, VARIANT* pVal, CIMTYPE* pType,
                                          LONG* plFlavor) = 0;

protected:
    ~IWbemClassObject() = default;
};

// Next(timeout, count, objects, returned): hands out up to count objects,
// each with one reference for the caller. S_OK when all count came,
// WBEM_S_FALSE with fewer (0 at the end). WBEM_E_INVALID_PARAMETER for null
// pointers, a count of 0 or a negative timeout other than WBEM_INFINITE. The
// count returned is 0 and the slots null after every failure. The results are
// a snapshot taken when the query ran, so no call ever waits.
struct IEnumWbemClassObject : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(LONG lTimeout, ULONG uCount, IWbemClassObject** apObjects,
                                           ULONG* puReturned) = 0;

protected:
    ~IEnumWbemClassObject() = default;
};

// ExecQuery understands WQL of the one form "select * from <class>":
// keywords and the class name in any case, any blanks (space, tab, line feed,
// vertical tab, form feed, carriage return) around and between the tokens,
// those around '*' optional. WBEM_E_INVALID_PARAMETER for a null text or
// out-pointer, WBEM_E_INVALID_QUERY_TYPE for a language other than "WQL" (any
// case), WBEM_E_INVALID_QUERY for any other text, and whatever the provider
// answers for the class (WBEM_E_INVALID_CLASS for one it does not know). The
// flags and the context are accepted as given.
struct IWbemServices : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR strQueryLanguage, const BSTR strQuery, LONG lFlags,
                                                IWbemContext* pCtx, IEnumWbemClassObject** ppEnum) = 0;

protected:
    ~IWbemServices() = default;
};

// ConnectServer knows the local root\cimv2 namespace, written "root\cimv2",
// "\\.\root\cimv2" or "\\localhost\root\cimv2", letters in any case and '/'
// allowed for '\' (WMI reads both). WBEM_E_INVALID_PARAMETER for a null
// namespace or out-pointer or unknown flags, WBEM_E_INVALID_NAMESPACE for any
// other namespace, WBEM_E_LOCAL_CREDENTIALS when a user or password is given
// (the local machine connects as the caller only).
struct IWbemLocator : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR strNetworkResource, const BSTR strUser,
                                                    const BSTR strPassword, const BSTR strLocale,
                                                    LONG lSecurityFlags, const BSTR strAuthority,
                                                    IWbemContext* pCtx, IWbemServices** ppNamespace) = 0;

protected:
    ~IWbemLocator() = default;
};

extern "C" {
KELVO_COM_API extern const CLSID CLSID_WbemLocator KELVO_COM_NAME(CLSID_WbemLocator);
KELVO_COM_API extern const IID IID_IWbemLocator KELVO_COM_NAME(IID_IWbemLocator);
KELVO_COM_API extern const IID IID_IWbemServices KELVO_COM_NAME(IID_IWbemServices);
KELVO_COM_API extern const IID IID_IEnumWbemClassObject KELVO_COM_NAME(IID_IEnumWbemClassObject);
KELVO_COM_API extern const IID IID_IWbemClassObject KELVO_COM_NAME(IID_IWbemClassObject);
}
