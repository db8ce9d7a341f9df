// VARIANT: initialising and clearing the types the stand-in knows.
#include "platform/com/ole_automation.h"

extern "C" {

// Only the type, as on Windows: the rest keeps whatever it held, so a reader
// that takes a value the VARIANT was never given reads memory that the
// memory checkers see as unset, not a convenient zero.
void VariantInit(VARIANTARG* pvarg) {
    if (pvarg == nullptr) return;
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr) return E_INVALIDARG;
    switch (pvarg->vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I2:
        case VT_I4:
        case VT_BOOL:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
            break;
        case VT_BSTR:
            SysFreeString(pvarg->bstrVal);
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (pvarg->punkVal != nullptr) pvarg->punkVal->Release();
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    VariantInit(pvarg);
    return S_OK;
}

}  // extern "C"
