// OLE Automation: length-prefixed UTF-16 strings and the VARIANT.
#pragma once

#include "platform/com/com_types.h"

typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_INT = 22,
    VT_UINT = 23,
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
    };
};
typedef VARIANT VARIANTARG;

extern "C" {

// A BSTR points at its first character. The 32-bit byte length of the text
// sits right before it and a zero character right after it, so a BSTR may be
// read as a zero-terminated string and may still hold zero characters inside.

// A copy of the zero-terminated text; null for null or when memory runs out.
KELVO_COM_API BSTR SysAllocString(const OLECHAR* psz) KELVO_COM_NAME(SysAllocString);
// cch characters copied from pch, or zeroed when pch is null, and the zero
// after them; null when memory runs out.
KELVO_COM_API BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch) KELVO_COM_NAME(SysAllocStringLen);
// Null is allowed and does nothing.
KELVO_COM_API void SysFreeString(BSTR bstr) KELVO_COM_NAME(SysFreeString);
// Characters and bytes of the text; 0 for null.
KELVO_COM_API UINT SysStringLen(BSTR bstr) KELVO_COM_NAME(SysStringLen);
KELVO_COM_API UINT SysStringByteLen(BSTR bstr) KELVO_COM_NAME(SysStringByteLen);

// Makes the VARIANT VT_EMPTY without looking at what it held.
KELVO_COM_API void VariantInit(VARIANTARG* pvarg) KELVO_COM_NAME(VariantInit);
// Frees what the VARIANT owns (the BSTR of VT_BSTR, the reference of
// VT_UNKNOWN and VT_DISPATCH) and leaves it VT_EMPTY. E_INVALIDARG for null;
// DISP_E_BADVARTYPE, with the VARIANT untouched, for a type it does not know.
KELVO_COM_API HRESULT VariantClear(VARIANTARG* pvarg) KELVO_COM_NAME(VariantClear);

}  // extern "C"
