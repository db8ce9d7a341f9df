// CString: a string of single-byte characters in the system's ANSI code page
// (the Windows ANSI code page there, UTF-8 elsewhere). Text from a UTF-16
// wide string is converted on assignment; AllocSysString converts back.
// Every allocation that fails throws CMemoryException, and GetAt's bad index
// CInvalidArgException, from the inline members below: the layer's library
// itself never throws (see afx_exception.h), so the exception comes from the
// caller's own module. A step that fails leaves the string as it was.
#pragma once

#include "platform/mfc/afx_exception.h"
#include "platform/mfc/afx_export.h"
#include "platform/wmi_platform.h"

class KELVO_MFC_API CString {
public:
    CString() noexcept;
    CString(const CString& strSrc) : CString() { AfxCheckMemory(TryAssignBytes(strSrc.m_pchData, strSrc.m_nLength)); }
    CString(CString&& strSrc) noexcept;
    CString(LPCSTR psz) : CString() { AfxCheckMemory(TryAssign(psz)); }  // NOLINT: implicit, as MFC's
    CString(LPCWSTR pwsz) : CString() { AfxCheckMemory(TryAssign(pwsz)); }  // NOLINT: implicit, as MFC's
    ~CString();

    const CString& operator=(const CString& strSrc) {
        if (this != &strSrc) AfxCheckMemory(TryAssignBytes(strSrc.m_pchData, strSrc.m_nLength));
        return *this;
    }
    const CString& operator=(CString&& strSrc) noexcept;
    const CString& operator=(LPCSTR psz) {
        AfxCheckMemory(TryAssign(psz));
        return *this;
    }
    // Converts the UTF-16 text into the ANSI code page; a unit that cannot be
    // converted, such as a lone surrogate, becomes '?'. Null gives empty.
    const CString& operator=(LPCWSTR pwsz) {
        AfxCheckMemory(TryAssign(pwsz));
        return *this;
    }

    const CString& operator+=(const CString& str) {
        AfxCheckMemory(TryAppendBytes(str.m_pchData, str.m_nLength));
        return *this;
    }
    const CString& operator+=(LPCSTR psz) {
        AfxCheckMemory(TryAppend(psz));
        return *this;
    }
    const CString& operator+=(char ch) {
        AfxCheckMemory(TryAppendBytes(&ch, 1));
        return *this;
    }

    int GetLength() const noexcept { return m_nLength; }
    bool IsEmpty() const noexcept { return m_nLength == 0; }
    void Empty() noexcept;
    char GetAt(int nIndex) const {
        if (nIndex < 0 || nIndex >= m_nLength) AfxThrowInvalidArgException("CString::GetAt: index out of range");
        return m_pchData[nIndex];
    }

    operator LPCSTR() const noexcept { return m_pchData; }  // NOLINT: as MFC's
    LPCSTR GetString() const noexcept { return m_pchData; }

    // Remove the white space characters (space, tab, line feed, vertical tab,
    // form feed, carriage return) from the start or the end.
    void TrimLeft() noexcept;
    void TrimRight() noexcept;
    // Removes from the end the run of characters that are in pszTargets.
    void TrimRight(LPCSTR pszTargets) noexcept;

    // A new BSTR holding the text converted to UTF-16; the caller frees it
    // with SysFreeString.
    BSTR AllocSysString() const {
        BSTR bstr = TryAllocSysString();
        AfxCheckMemory(bstr != nullptr);
        return bstr;
    }

private:
    // The library's side of the members above. Each gives false (a null
    // BSTR) when memory ran out or the text would be too long, and then
    // leaves the string as it was. pch may point into the string's own text.
    bool TryAssignBytes(const char* pch, int nLength) noexcept;
    bool TryAssign(LPCSTR psz) noexcept;
    bool TryAssign(LPCWSTR pwsz) noexcept;
    bool TryAppendBytes(const char* pch, int nLength) noexcept;
    bool TryAppend(LPCSTR psz) noexcept;
    BSTR TryAllocSysString() const noexcept;

    void Release() noexcept;

    char* m_pchData;
    int m_nLength;
};

KELVO_MFC_API bool operator==(const CString& a, const CString& b) noexcept;
KELVO_MFC_API bool operator==(const CString& a, LPCSTR b) noexcept;
inline bool operator!=(const CString& a, const CString& b) noexcept { return !(a == b); }
inline bool operator!=(const CString& a, LPCSTR b) noexcept { return !(a == b); }
