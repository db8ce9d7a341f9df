// CString's conversions to and from UTF-16, for the library's own use: WMI
// hands text over as BSTR, and takes it as BSTR. Hosts never see these (the
// public afx_string.h names no platform type); this header is not installed.
// As CString's members, the layer's library only reports a failure, and the
// inline functions here throw in the caller's module.
#pragma once

#include "kelvo/afx_export.h"
#include "platform/mfc/afx_string.h"
#include "platform/wmi_platform.h"

namespace kelvo_mfc {

// The friend of CString that writes its text from UTF-16 and reads it out.
// Each gives false (a null BSTR) when memory ran out or the text would be
// too long, and then leaves the string as it was.
struct KELVO_MFC_API CStringWideText {
    static bool TryAssign(CString& str, LPCWSTR pwsz) noexcept;
    static BSTR TryAllocSysString(const CString& str) noexcept;
};

// Sets str to the UTF-16 text pwsz converted into the ANSI code page; a unit
// that cannot be converted, such as a lone surrogate, becomes '?'. Null gives
// empty. Throws CMemoryException, with str as it was, when memory runs out.
inline void AssignWide(CString& str, LPCWSTR pwsz) { AfxCheckMemory(CStringWideText::TryAssign(str, pwsz)); }

// A new BSTR holding the text of str converted to UTF-16 (a byte sequence that
// is not valid in the code page becomes U+FFFD); the caller frees it with
// SysFreeString. Throws CMemoryException when memory runs out.
inline BSTR AllocSysString(const CString& str) {
    BSTR bstr = CStringWideText::TryAllocSysString(str);
    AfxCheckMemory(bstr != nullptr);
    return bstr;
}

}  // namespace kelvo_mfc
