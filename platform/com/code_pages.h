// Conversion between UTF-16 and the code pages. Here the ANSI code page is
// UTF-8, so CP_ACP and CP_UTF8 convert alike; only what becomes of a lone
// surrogate differs: '?' in the ANSI code page, as Windows' own conversion
// gives for a character the code page lacks, U+FFFD in UTF-8.
#pragma once

#include "platform/com/com_types.h"

#define CP_ACP 0
#define CP_UTF8 65001

extern "C" {

// Converts cchWideChar units (-1: up to and with the terminating zero) into
// lpMultiByteStr. With cbMultiByte 0 only the length is counted. Returns the
// number of bytes, or 0 for a bad argument, an unknown code page or a buffer
// too small.
KELVO_COM_API int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, const WCHAR* lpWideCharStr, int cchWideChar,
                                      LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                                      BOOL* lpUsedDefaultChar) KELVO_COM_NAME(WideCharToMultiByte);

// Converts cbMultiByte bytes (-1: up to and with the terminating zero) into
// lpWideCharStr; a byte that is not valid UTF-8 becomes U+FFFD. With
// cchWideChar 0 only the length is counted. Returns the number of units, or 0
// as above.
KELVO_COM_API int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                      LPWSTR lpWideCharStr, int cchWideChar) KELVO_COM_NAME(MultiByteToWideChar);

}  // extern "C"
