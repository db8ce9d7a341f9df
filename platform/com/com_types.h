// Basic COM types, result codes and calling-convention macros of the Linux
// stand-in. Sizes follow the Windows ABI the library is written against:
// LONG and ULONG are 32 bits, the wide character is a 16-bit UTF-16 unit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/com_export.h"

#define STDMETHODCALLTYPE
#define WINAPI
#define __cdecl
#define __stdcall

typedef int BOOL;
typedef unsigned char BYTE;
typedef char CHAR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint16_t WORD;
// Not a plain long, which is 64 bits wide on 64-bit Linux.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef int INT;
typedef unsigned int UINT;
typedef int64_t LONGLONG;
typedef int32_t HRESULT;
typedef void* HINSTANCE;
typedef void* LPVOID;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Linux's wchar_t is 32 bits, so L"" literals do not fit this type.
typedef char16_t WCHAR;
typedef WCHAR OLECHAR;
// The same type as LPOLESTR, so the compiler accepts a plain string where a BSTR is needed.
// SysFreeString and SysStringLen step back four bytes to the length prefix, which a plain string
// lacks.
typedef OLECHAR* BSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR* LPWSTR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef LPCSTR LPCTSTR;
typedef LPSTR LPTSTR;

// Wide literals: the 16-bit character type makes u"" the right literal here.
#define OLESTR(text) u##text

// The sign bit alone decides: S_FALSE (1) counts as success, so comparing with S_OK is a stricter
// test.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// Turns the unsigned code into its signed form: 0x80004005 becomes -2147467259, which FAILED sees
// as negative. Being constexpr, the codes also work as case labels.
constexpr HRESULT KelvoHresult(uint32_t code) { return static_cast<HRESULT>(code); }

#define S_OK KelvoHresult(0x00000000u)
#define S_FALSE KelvoHresult(0x00000001u)
#define E_NOTIMPL KelvoHresult(0x80004001u)
#define E_UNEXPECTED KelvoHresult(0x8000FFFFu)
#define E_NOINTERFACE KelvoHresult(0x80004002u)
#define E_POINTER KelvoHresult(0x80004003u)
#define E_FAIL KelvoHresult(0x80004005u)
#define E_OUTOFMEMORY KelvoHresult(0x8007000Eu)
#define E_INVALIDARG KelvoHresult(0x80070057u)
#define E_ACCESSDENIED KelvoHresult(0x80070005u)
#define CO_E_NOTINITIALIZED KelvoHresult(0x800401F0u)
#define RPC_E_CHANGED_MODE KelvoHresult(0x80010106u)
#define RPC_E_WRONG_THREAD KelvoHresult(0x8001010Eu)
#define REGDB_E_CLASSNOTREG KelvoHresult(0x80040154u)
#define CLASS_E_NOAGGREGATION KelvoHresult(0x80040110u)
#define DISP_E_BADVARTYPE KelvoHresult(0x80020008u)

// The fields take 4 + 2 + 2 + 8 = 16 bytes, with no padding between them.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

extern "C" KELVO_COM_API const IID IID_IUnknown KELVO_COM_NAME(IID_IUnknown);

// Callers reach these through the vtable, so their order is part of the interface; derived
// interfaces add their methods after them.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    // Protected, so delete through an IUnknown pointer does not compile and a reference can only
    // be given back with Release. It is not virtual, as a virtual destructor would add entries to
    // the vtable.
    ~IUnknown() = default;
};
