#include "platform/mfc/ansi_code_page.h"

namespace kelvo_mfc {

// Text that is not empty never converts to nothing, so a zero result is a
// failed conversion.

int AnsiLengthOfWide(const WCHAR* pwch, int nLength) noexcept {
    if (nLength <= 0) return 0;
    const int nBytes = WideCharToMultiByte(CP_ACP, 0, pwch, nLength, nullptr, 0, nullptr, nullptr);
    return nBytes > 0 ? nBytes : -1;
}

bool WideToAnsi(const WCHAR* pwch, int nLength, char* pszOut, int nBytes) noexcept {
    if (nLength <= 0) return true;
    return WideCharToMultiByte(CP_ACP, 0, pwch, nLength, pszOut, nBytes, nullptr, nullptr) == nBytes;
}

int WideLengthOfAnsi(const char* pch, int nLength) noexcept {
    if (nLength <= 0) return 0;
    const int nUnits = MultiByteToWideChar(CP_ACP, 0, pch, nLength, nullptr, 0);
    return nUnits > 0 ? nUnits : -1;
}

bool AnsiToWide(const char* pch, int nLength, WCHAR* pwchOut, int nUnits) noexcept {
    if (nLength <= 0) return true;
    return MultiByteToWideChar(CP_ACP, 0, pch, nLength, pwchOut, nUnits) == nUnits;
}

}  // namespace kelvo_mfc
