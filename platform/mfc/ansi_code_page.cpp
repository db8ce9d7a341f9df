#include "platform/mfc/ansi_code_page.h"

#include "platform/mfc/afx_exception.h"

namespace kelvo_mfc {

namespace {

// Text that is not empty never converts to nothing, so a zero result, or a
// result other than the count, is a failed conversion.
int Checked(int nResult, int nExpected) {
    if (nResult <= 0 || (nExpected >= 0 && nResult != nExpected)) AfxThrowMemoryException();
    return nResult;
}

}  // namespace

int AnsiLengthOfWide(const WCHAR* pwch, int nLength) {
    if (nLength <= 0) return 0;
    return Checked(WideCharToMultiByte(CP_ACP, 0, pwch, nLength, nullptr, 0, nullptr, nullptr), -1);
}

void WideToAnsi(const WCHAR* pwch, int nLength, char* pszOut, int nBytes) {
    if (nLength <= 0) return;
    Checked(WideCharToMultiByte(CP_ACP, 0, pwch, nLength, pszOut, nBytes, nullptr, nullptr), nBytes);
}

int WideLengthOfAnsi(const char* pch, int nLength) {
    if (nLength <= 0) return 0;
    return Checked(MultiByteToWideChar(CP_ACP, 0, pch, nLength, nullptr, 0), -1);
}

void AnsiToWide(const char* pch, int nLength, WCHAR* pwchOut, int nUnits) {
    if (nLength <= 0) return;
    Checked(MultiByteToWideChar(CP_ACP, 0, pch, nLength, pwchOut, nUnits), nUnits);
}

}  // namespace kelvo_mfc
