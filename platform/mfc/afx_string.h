// CString: a string of single-byte characters in the system's ANSI code page
// (the Windows ANSI code page there, UTF-8 elsewhere). Every allocation that
// fails throws CMemoryException (a std::bad_alloc), and GetAt's bad index
// CInvalidArgException (a std::invalid_argument), from the inline members
// below: the layer's library itself never throws (see afx_exception.h), so
// the exception comes from the caller's own module. A step that fails leaves
// the string as it was.
//
// This header is public: kelvo/cstring.h includes it for C++ hosts, so it
// names no type of the platform. The class lives in Kelvo's namespace, so
// that none of its exported symbols can meet a name of the host's own (a host
// may have a CString class of its own); kelvo/cstring.h makes it CString to
// a host that asks for it, and afx.h to the library. The library's
// conversions to and from UTF-16 are in afx_string_wide.h, which only the
// library includes.
#ifndef KELVO_MFC_AFX_STRING_H
#define KELVO_MFC_AFX_STRING_H

// Beside this header both in the source tree and where it is installed.
#include "afx_exception.h"
// Written by the build (GenerateExportHeader) and found, as kelvo.h finds
// kelvo/version.h, in the include folder of the build tree or the install.
#include "kelvo/afx_export.h"

namespace kelvo_mfc {

class KELVO_MFC_API CString {
public:
    CString() noexcept;
    CString(const CString& strSrc) : CString() { AfxCheckMemory(TryAssignBytes(strSrc.m_pchData, strSrc.m_nLength)); }
    CString(CString&& strSrc) noexcept;
    CString(const char* psz) : CString() { AfxCheckMemory(TryAssign(psz)); }  // NOLINT: implicit, as MFC's
    ~CString();

    const CString& operator=(const CString& strSrc) {
        if (this != &strSrc) AfxCheckMemory(TryAssignBytes(strSrc.m_pchData, strSrc.m_nLength));
        return *this;
    }
    const CString& operator=(CString&& strSrc) noexcept;
    const CString& operator=(const char* psz) {
        AfxCheckMemory(TryAssign(psz));
        return *this;
    }

    const CString& operator+=(const CString& str) {
        AfxCheckMemory(TryAppendBytes(str.m_pchData, str.m_nLength));
        return *this;
    }
    const CString& operator+=(const char* psz) {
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

    operator const char*() const noexcept { return m_pchData; }  // NOLINT: as MFC's
    const char* GetString() const noexcept { return m_pchData; }

    // Remove the white space characters (space, tab, line feed, vertical tab,
    // form feed, carriage return) from the start or the end.
    void TrimLeft() noexcept;
    void TrimRight() noexcept;
    // Removes from the end the run of characters that are in pszTargets.
    void TrimRight(const char* pszTargets) noexcept;

private:
    friend struct CStringWideText;

    // The library's side of the members above. Each gives false when memory
    // ran out or the text would be too long, and then leaves the string as it
    // was. pch may point into the string's own text.
    bool TryAssignBytes(const char* pch, int nLength) noexcept;
    bool TryAssign(const char* psz) noexcept;
    bool TryAppendBytes(const char* pch, int nLength) noexcept;
    bool TryAppend(const char* psz) noexcept;

    void Release() noexcept;

    char* m_pchData;
    int m_nLength;
};

KELVO_MFC_API bool operator==(const CString& a, const CString& b) noexcept;
KELVO_MFC_API bool operator==(const CString& a, const char* b) noexcept;
inline bool operator!=(const CString& a, const CString& b) noexcept { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) noexcept { return !(a == b); }

}  // namespace kelvo_mfc

#endif  // KELVO_MFC_AFX_STRING_H
