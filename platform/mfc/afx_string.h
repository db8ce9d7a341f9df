// CString: a string of single-byte characters in the system's ANSI code page
// (the Windows ANSI code page there, UTF-8 elsewhere). Every allocation that
// fails throws CMemoryException (a std::bad_alloc); GetAt with an index out
// of range throws CInvalidArgException (a std::invalid_argument).
//
// This header is public: kelvo.h includes it for C++ hosts, so it names no
// type of the platform. The class lives in Kelvo's namespace, so that none of
// its exported symbols can meet a name of the host's own (a host may have a
// CString class of its own in another file); the using-declaration below
// makes it CString to the host. The library's conversions to and from UTF-16
// are in afx_string_wide.h, which only the library includes.
#ifndef KELVO_MFC_AFX_STRING_H
#define KELVO_MFC_AFX_STRING_H

// Beside this header both in the source tree and where it is installed.
#include "afx_exception.h"
#include "afx_export.h"

namespace kelvo_mfc {

class KELVO_MFC_API CString {
public:
    CString() noexcept;
    CString(const CString& strSrc);
    CString(CString&& strSrc) noexcept;
    CString(const char* psz);  // NOLINT: implicit, as MFC's
    ~CString();

    const CString& operator=(const CString& strSrc);
    const CString& operator=(CString&& strSrc) noexcept;
    const CString& operator=(const char* psz);

    const CString& operator+=(const CString& str);
    const CString& operator+=(const char* psz);
    const CString& operator+=(char ch);

    int GetLength() const noexcept { return m_nLength; }
    bool IsEmpty() const noexcept { return m_nLength == 0; }
    void Empty() noexcept;
    char GetAt(int nIndex) const;

    operator const char*() const noexcept { return m_pchData; }  // NOLINT: as MFC's
    const char* GetString() const noexcept { return m_pchData; }

    // Remove the white space characters (space, tab, line feed, vertical tab,
    // form feed, carriage return) from the start or the end.
    void TrimLeft();
    void TrimRight();
    // Removes from the end the run of characters that are in pszTargets.
    void TrimRight(const char* pszTargets);

private:
    friend struct CStringWideText;

    void AssignBytes(const char* pch, int nLength);
    void AppendBytes(const char* pch, int nLength);
    void Release() noexcept;

    char* m_pchData;
    int m_nLength;
};

KELVO_MFC_API bool operator==(const CString& a, const CString& b) noexcept;
KELVO_MFC_API bool operator==(const CString& a, const char* b) noexcept;
inline bool operator!=(const CString& a, const CString& b) noexcept { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) noexcept { return !(a == b); }

}  // namespace kelvo_mfc

using kelvo_mfc::CString;

#endif  // KELVO_MFC_AFX_STRING_H
