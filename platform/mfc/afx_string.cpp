#include "platform/mfc/afx_string.h"

#include <climits>
#include <cstring>
#include <new>

#include "platform/mfc/afx_string_wide.h"
#include "platform/mfc/ansi_code_page.h"

namespace kelvo_mfc {

namespace {

// The text of every empty string: no allocation, so an empty CString can be
// built, moved and emptied without any chance of failure.
char g_chNil[1] = {'\0'};

char* AllocChars(int nLength) {
    try {
        return new char[static_cast<size_t>(nLength) + 1];
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

int SafeLength(size_t nLength) {
    if (nLength > static_cast<size_t>(INT_MAX - 1)) AfxThrowMemoryException();
    return static_cast<int>(nLength);
}

bool IsTrimSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

size_t WideLength(LPCWSTR pwsz) {
    size_t n = 0;
    while (pwsz[n] != 0) ++n;
    return n;
}

}  // namespace

CString::CString() noexcept : m_pchData(g_chNil), m_nLength(0) {}

CString::CString(const CString& strSrc) : CString() { AssignBytes(strSrc.m_pchData, strSrc.m_nLength); }

CString::CString(CString&& strSrc) noexcept : m_pchData(strSrc.m_pchData), m_nLength(strSrc.m_nLength) {
    strSrc.m_pchData = g_chNil;
    strSrc.m_nLength = 0;
}

CString::CString(const char* psz) : CString() { *this = psz; }

CString::~CString() { Release(); }

void CString::Release() noexcept {
    if (m_pchData != g_chNil) delete[] m_pchData;
    m_pchData = g_chNil;
    m_nLength = 0;
}

void CString::Empty() noexcept { Release(); }

void CString::AssignBytes(const char* pch, int nLength) {
    if (nLength == 0) {
        Release();
        return;
    }
    char* pNew = AllocChars(nLength);
    std::memcpy(pNew, pch, static_cast<size_t>(nLength));
    pNew[nLength] = '\0';
    Release();
    m_pchData = pNew;
    m_nLength = nLength;
}

void CString::AppendBytes(const char* pch, int nLength) {
    if (nLength == 0) return;
    const int nTotal = SafeLength(static_cast<size_t>(m_nLength) + static_cast<size_t>(nLength));
    char* pNew = AllocChars(nTotal);
    std::memcpy(pNew, m_pchData, static_cast<size_t>(m_nLength));
    std::memcpy(pNew + m_nLength, pch, static_cast<size_t>(nLength));
    pNew[nTotal] = '\0';
    Release();
    m_pchData = pNew;
    m_nLength = nTotal;
}

const CString& CString::operator=(const CString& strSrc) {
    if (this != &strSrc) AssignBytes(strSrc.m_pchData, strSrc.m_nLength);
    return *this;
}

const CString& CString::operator=(CString&& strSrc) noexcept {
    if (this != &strSrc) {
        Release();
        m_pchData = strSrc.m_pchData;
        m_nLength = strSrc.m_nLength;
        strSrc.m_pchData = g_chNil;
        strSrc.m_nLength = 0;
    }
    return *this;
}

const CString& CString::operator=(const char* psz) {
    if (psz == nullptr) {
        Release();
        return *this;
    }
    const int nLength = SafeLength(std::strlen(psz));
    if (psz >= m_pchData && psz <= m_pchData + m_nLength) {
        // Assigning a part of our own text: copy it before the old block goes.
        CString strCopy;
        strCopy.AssignBytes(psz, nLength);
        return *this = static_cast<CString&&>(strCopy);
    }
    AssignBytes(psz, nLength);
    return *this;
}

const CString& CString::operator+=(const CString& str) {
    if (this == &str) {
        CString strCopy(str);
        AppendBytes(strCopy.m_pchData, strCopy.m_nLength);
    } else {
        AppendBytes(str.m_pchData, str.m_nLength);
    }
    return *this;
}

const CString& CString::operator+=(const char* psz) {
    if (psz == nullptr) return *this;
    // AppendBytes copies into a new block before it frees the old one, so
    // appending a part of our own text is safe.
    AppendBytes(psz, SafeLength(std::strlen(psz)));
    return *this;
}

const CString& CString::operator+=(char ch) {
    AppendBytes(&ch, 1);
    return *this;
}

char CString::GetAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= m_nLength) AfxThrowInvalidArgException("CString::GetAt: index out of range");
    return m_pchData[nIndex];
}

void CString::TrimLeft() {
    int nFirst = 0;
    while (nFirst < m_nLength && IsTrimSpace(m_pchData[nFirst])) ++nFirst;
    if (nFirst == 0) return;
    AssignBytes(m_pchData + nFirst, m_nLength - nFirst);
}

void CString::TrimRight() {
    int nEnd = m_nLength;
    while (nEnd > 0 && IsTrimSpace(m_pchData[nEnd - 1])) --nEnd;
    if (nEnd == m_nLength) return;
    if (nEnd == 0) {
        Release();
        return;
    }
    m_pchData[nEnd] = '\0';
    m_nLength = nEnd;
}

void CString::TrimRight(const char* pszTargets) {
    if (pszTargets == nullptr || *pszTargets == '\0') return;
    int nEnd = m_nLength;
    while (nEnd > 0 && std::strchr(pszTargets, m_pchData[nEnd - 1]) != nullptr) --nEnd;
    if (nEnd == m_nLength) return;
    if (nEnd == 0) {
        Release();
        return;
    }
    m_pchData[nEnd] = '\0';
    m_nLength = nEnd;
}

bool operator==(const CString& a, const CString& b) noexcept {
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetString(), b.GetString(), static_cast<size_t>(a.GetLength())) == 0;
}

bool operator==(const CString& a, const char* b) noexcept {
    if (b == nullptr) return a.IsEmpty();
    return std::strcmp(a.GetString(), b) == 0;
}

void CStringWideText::Assign(CString& str, LPCWSTR pwsz) {
    if (pwsz == nullptr) {
        str.Release();
        return;
    }
    const int nUnits = SafeLength(WideLength(pwsz));
    const int nBytes = AnsiLengthOfWide(pwsz, nUnits);
    if (nBytes == 0) {
        str.Release();
        return;
    }
    char* pNew = AllocChars(nBytes);
    try {
        WideToAnsi(pwsz, nUnits, pNew, nBytes);
    } catch (...) {
        delete[] pNew;
        throw;
    }
    pNew[nBytes] = '\0';
    str.Release();
    str.m_pchData = pNew;
    str.m_nLength = nBytes;
}

BSTR CStringWideText::AllocSysString(const CString& str) {
    const int nUnits = WideLengthOfAnsi(str.m_pchData, str.m_nLength);
    BSTR bstr = SysAllocStringLen(nullptr, static_cast<UINT>(nUnits));
    if (bstr == nullptr) AfxThrowMemoryException();
    try {
        AnsiToWide(str.m_pchData, str.m_nLength, bstr, nUnits);
    } catch (...) {
        SysFreeString(bstr);
        throw;
    }
    bstr[nUnits] = 0;
    return bstr;
}

}  // namespace kelvo_mfc
