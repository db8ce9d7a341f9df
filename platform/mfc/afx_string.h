// CString: a string of single-byte characters in the system's ANSI code page
// (the Windows ANSI code page there, UTF-8 elsewhere). Text from a UTF-16
// wide string is converted on assignment; AllocSysString converts back.
// Every allocation that fails throws CMemoryException.
#pragma once

#include "platform/mfc/afx_exception.h"
#include "platform/mfc/afx_export.h"
#include "platform/wmi_platform.h"

class KELVO_MFC_API CString {
public:
    CString() noexcept;
    CString(const CString& strSrc);
    CString(CString&& strSrc) noexcept;
    CString(LPCSTR psz);  // NOLINT: implicit, as MFC's
    CString(LPCWSTR pwsz);  // NOLINT: implicit, as MFC's
    ~CString();

    const CString& operator=(const CString& strSrc);
    const CString& operator=(CString&& strSrc) noexcept;
    const CString& operator=(LPCSTR psz);
    // Converts the UTF-16 text into the ANSI code page; a unit that cannot be
    // converted, such as a lone surrogate, becomes '?'. Null gives empty.
    const CString& operator=(LPCWSTR pwsz);

    const CString& operator+=(const CString& str);
    const CString& operator+=(LPCSTR psz);
    const CString& operator+=(char ch);

    int GetLength() const noexcept { return m_nLength; }
    bool IsEmpty() const noexcept { return m_nLength == 0; }
    void Empty() noexcept;
    char GetAt(int nIndex) const;

    operator LPCSTR() const noexcept { return m_pchData; }  // NOLINT: as MFC's
    LPCSTR GetString() const noexcept { return m_pchData; }

    // Remove the white space characters (space, tab, line feed, vertical tab,
    // form feed, carriage return) from the start or the end.
    void TrimLeft();
    void TrimRight();
    // Removes from the end the run of characters that are in pszTargets.
    void TrimRight(LPCSTR pszTargets);

    // A new BSTR holding the text converted to UTF-16; the caller frees it
    // with SysFreeString.
    BSTR AllocSysString() const;

private:
    void AssignBytes(const char* pch, int nLength);
    void AppendBytes(const char* pch, int nLength);
    void Release() noexcept;

    char* m_pchData;
    int m_nLength;
};

KELVO_MFC_API bool operator==(const CString& a, const CString& b) noexcept;
KELVO_MFC_API bool operator==(const CString& a, LPCSTR b) noexcept;
inline bool operator!=(const CString& a, const CString& b) noexcept { return !(a == b); }
inline bool operator!=(const CString& a, LPCSTR b) noexcept { return !(a == b); }
