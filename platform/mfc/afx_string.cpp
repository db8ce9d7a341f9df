#include "platform/mfc/afx_string.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/ascii_text.h"
#include "platform/mfc/afx_string_wide.h"
#include "platform/mfc/ansi_code_page.h"

namespace kelvo_mfc {

namespace {

// The text of every empty string: no allocation, so an empty CString can be
// built, moved and emptied without any chance of failure.
char g_chNil[1] = {'\0'};

// A string's text lives in one block: its capacity (the characters it has
// room for, without the zero byte) in a header, then the characters, to
// which m_pchData points. The capacity lets appending grow the block
// geometrically, so that a text built by many appends (the MAC list of
// thousands of adapters) costs time in proportion to its length, while the
// string keeps its two members.
struct TextHeader {
    int nCapacity;
};

constexpr size_t kHeaderSize = sizeof(TextHeader);

// The longest text: its block, header and zero byte included, has a size
// that fits an int.
constexpr size_t kMaxLength = static_cast<size_t>(INT_MAX) - kHeaderSize - 1;

// A block with room for nCapacity characters and the zero byte; null when
// memory ran out.
char* AllocChars(int nCapacity) noexcept {
    char* pBlock = new (std::nothrow) char[kHeaderSize + static_cast<size_t>(nCapacity) + 1];
    if (pBlock == nullptr) return nullptr;
    reinterpret_cast<TextHeader*>(pBlock)->nCapacity = nCapacity;
    return pBlock + kHeaderSize;
}

void FreeChars(char* pchData) noexcept { delete[] (pchData - kHeaderSize); }

int CapacityOf(const char* pchData) noexcept {
    return pchData == g_chNil ? 0 : reinterpret_cast<const TextHeader*>(pchData - kHeaderSize)->nCapacity;
}

// Whether a text of nLength characters fits a CString (its length is an int).
bool FitsLength(size_t nLength) noexcept { return nLength <= kMaxLength; }

// The capacity for nLength characters, past a block of nCapacity: at least
// twice as much, within the longest text.
int GrownCapacity(int nCapacity, size_t nLength) noexcept {
    const size_t nDoubled = 2 * static_cast<size_t>(nCapacity);
    return static_cast<int>(std::min(std::max(nDoubled, nLength), kMaxLength));
}

size_t WideLength(LPCWSTR pwsz) {
    size_t n = 0;
    while (pwsz[n] != 0) ++n;
    return n;
}

}  // namespace

CString::CString() noexcept : m_pchData(g_chNil), m_nLength(0) {}

CString::CString(CString&& strSrc) noexcept : m_pchData(strSrc.m_pchData), m_nLength(strSrc.m_nLength) {
    strSrc.m_pchData = g_chNil;
    strSrc.m_nLength = 0;
}

CString::~CString() { Release(); }

void CString::Release() noexcept {
    if (m_pchData != g_chNil) FreeChars(m_pchData);
    m_pchData = g_chNil;
    m_nLength = 0;
}

void CString::Empty() noexcept { Release(); }

bool CString::TryAssignBytes(const char* pch, int nLength) noexcept {
    if (nLength == 0) {
        Release();
        return true;
    }
    // The new block is filled before the old one goes, so pch may point into
    // the string's own text.
    char* pNew = AllocChars(nLength);
    if (pNew == nullptr) return false;
    std::memcpy(pNew, pch, static_cast<size_t>(nLength));
    pNew[nLength] = '\0';
    Release();
    m_pchData = pNew;
    m_nLength = nLength;
    return true;
}

bool CString::TryAppendBytes(const char* pch, int nLength) noexcept {
    if (nLength == 0) return true;
    const size_t nTotal = static_cast<size_t>(m_nLength) + static_cast<size_t>(nLength);
    if (!FitsLength(nTotal)) return false;
    if (nTotal <= static_cast<size_t>(CapacityOf(m_pchData))) {
        // Room in the block: the new characters go after the old ones. pch
        // may lie in the text itself, but never past its end, where they go.
        std::memcpy(m_pchData + m_nLength, pch, static_cast<size_t>(nLength));
        m_pchData[nTotal] = '\0';
        m_nLength = static_cast<int>(nTotal);
        return true;
    }
    // A larger block first, so that pch stays valid and a failure leaves the
    // string as it was.
    char* pNew = AllocChars(GrownCapacity(CapacityOf(m_pchData), nTotal));
    if (pNew == nullptr) return false;
    std::memcpy(pNew, m_pchData, static_cast<size_t>(m_nLength));
    std::memcpy(pNew + m_nLength, pch, static_cast<size_t>(nLength));
    pNew[nTotal] = '\0';
    Release();
    m_pchData = pNew;
    m_nLength = static_cast<int>(nTotal);
    return true;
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

bool CString::TryAssign(const char* psz) noexcept {
    if (psz == nullptr) {
        Release();
        return true;
    }
    const size_t nLength = std::strlen(psz);
    return FitsLength(nLength) && TryAssignBytes(psz, static_cast<int>(nLength));
}

bool CString::TryAppend(const char* psz) noexcept {
    if (psz == nullptr) return true;
    const size_t nLength = std::strlen(psz);
    return FitsLength(nLength) && TryAppendBytes(psz, static_cast<int>(nLength));
}

void CString::TrimLeft() noexcept {
    int nFirst = 0;
    while (nFirst < m_nLength && IsAsciiBlank(m_pchData[nFirst])) ++nFirst;
    if (nFirst == 0) return;
    if (nFirst == m_nLength) {
        Release();
        return;
    }
    // In place, the zero byte with the rest.
    std::memmove(m_pchData, m_pchData + nFirst, static_cast<size_t>(m_nLength - nFirst) + 1);
    m_nLength -= nFirst;
}

void CString::TrimRight() noexcept {
    int nEnd = m_nLength;
    while (nEnd > 0 && IsAsciiBlank(m_pchData[nEnd - 1])) --nEnd;
    if (nEnd == m_nLength) return;
    if (nEnd == 0) {
        Release();
        return;
    }
    m_pchData[nEnd] = '\0';
    m_nLength = nEnd;
}

void CString::TrimRight(const char* pszTargets) noexcept {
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

bool CStringWideText::TryAssign(CString& str, LPCWSTR pwsz) noexcept {
    if (pwsz == nullptr) {
        str.Release();
        return true;
    }
    const size_t nUnits = WideLength(pwsz);
    if (!FitsLength(nUnits)) return false;
    const int nBytes = AnsiLengthOfWide(pwsz, static_cast<int>(nUnits));
    if (nBytes < 0) return false;
    if (nBytes == 0) {
        str.Release();
        return true;
    }
    char* pNew = AllocChars(nBytes);
    if (pNew == nullptr) return false;
    if (!WideToAnsi(pwsz, static_cast<int>(nUnits), pNew, nBytes)) {
        FreeChars(pNew);
        return false;
    }
    pNew[nBytes] = '\0';
    str.Release();
    str.m_pchData = pNew;
    str.m_nLength = nBytes;
    return true;
}

BSTR CStringWideText::TryAllocSysString(const CString& str) noexcept {
    const int nUnits = WideLengthOfAnsi(str.m_pchData, str.m_nLength);
    if (nUnits < 0) return nullptr;
    BSTR bstr = SysAllocStringLen(nullptr, static_cast<UINT>(nUnits));
    if (bstr == nullptr) return nullptr;
    if (!AnsiToWide(str.m_pchData, str.m_nLength, bstr, nUnits)) {
        SysFreeString(bstr);
        return nullptr;
    }
    bstr[nUnits] = 0;
    return bstr;
}

}  // namespace kelvo_mfc
