// Conversion between UTF-16 and the system's ANSI code page (CP_ACP): the
// Windows ANSI code page there, UTF-8 elsewhere. A conversion runs in two
// passes, one that counts and one that writes into a block of that size; a
// pass that cannot be done (the system out of memory) throws
// CMemoryException, so a text is never cut short or lost in silence.
#pragma once

#include "platform/wmi_platform.h"

namespace kelvo_mfc {

// The bytes that nLength UTF-16 units take in the ANSI code page; a unit that
// cannot be converted (a lone surrogate) takes one, for its '?'.
int AnsiLengthOfWide(const WCHAR* pwch, int nLength);
// Writes the nBytes that AnsiLengthOfWide counted to pszOut.
void WideToAnsi(const WCHAR* pwch, int nLength, char* pszOut, int nBytes);

// The UTF-16 units that nLength ANSI bytes take; a byte sequence that is not
// valid in the code page takes one, for its U+FFFD.
int WideLengthOfAnsi(const char* pch, int nLength);
// Writes the nUnits that WideLengthOfAnsi counted to pwchOut.
void AnsiToWide(const char* pch, int nLength, WCHAR* pwchOut, int nUnits);

}  // namespace kelvo_mfc
