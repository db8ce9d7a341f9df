// CString's conversions to and from UTF-16, for the library's own use: WMI
// hands text over as BSTR, and takes it as BSTR. Hosts never see these (the
// public afx_string.h names no platform type); this header is not installed.
#pragma once

#include "platform/mfc/afx_export.h"
#include "platform/mfc/afx_string.h"
#include "platform/wmi_platform.h"

namespace kelvo_mfc {

// The friend of CString that writes its text from UTF-16 and reads it out.
struct KELVO_MFC_API CStringWideText {
    static void Assign(CString& str, LPCWSTR pwsz);
    static BSTR AllocSysString(const CString& str);
};

// Sets str to the UTF-16 text pwsz converted into the ANSI code page; a unit
// that cannot be converted, such as a lone surrogate, becomes '?'. Null gives
// empty. On failure (CMemoryException) str keeps its text.
inline void AssignWide(CString& str, LPCWSTR pwsz) { CStringWideText::Assign(str, pwsz); }

// A new BSTR holding the text of str converted to UTF-16 (a byte sequence that
// is not valid in the code page becomes U+FFFD); the caller frees it with
// SysFreeString. Throws CMemoryException when memory runs out.
inline BSTR AllocSysString(const CString& str) { return CStringWideText::AllocSysString(str); }

}  // namespace kelvo_mfc
