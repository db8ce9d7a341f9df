// Conversion between UTF-16 and the system's ANSI code page: the Windows
// ANSI code page (CP_ACP) on Windows, UTF-8 elsewhere. Each conversion runs
// in two passes: once with a null output for the length, once to write.
#pragma once

#include "platform/wmi_platform.h"

namespace kelvo_mfc {

// Converts nLength UTF-16 units into ANSI bytes; a unit that cannot be
// converted (a lone surrogate) becomes '?'. Returns the number of bytes; with
// a null pszOut only counts them.
int WideToAnsi(const WCHAR* pwch, int nLength, char* pszOut);

// Converts nLength ANSI bytes into UTF-16 units; a byte sequence that is not
// valid in the code page becomes U+FFFD. Returns the number of units; with a
// null pwchOut only counts them.
int AnsiToWide(const char* pch, int nLength, WCHAR* pwchOut);

}  // namespace kelvo_mfc
