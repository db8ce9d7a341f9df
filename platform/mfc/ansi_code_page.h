// Conversion between UTF-16 and the system's ANSI code page (CP_ACP): the
// Windows ANSI code page there, UTF-8 elsewhere. A conversion runs in two
// passes, one that counts and one that writes into a block of that size; a
// pass that cannot be done (the system out of memory) fails, so a text is
// never cut short or lost in silence. Nothing here throws.
#pragma once

#include "platform/wmi_platform.h"

namespace kelvo_mfc {

// The bytes that nLength UTF-16 units take in the ANSI code page; a unit that
// cannot be converted (a lone surrogate) takes one, for its '?'. -1 when the
// count cannot be made.
int AnsiLengthOfWide(const WCHAR* pwch, int nLength) noexcept;
// Writes the nBytes that AnsiLengthOfWide counted to pszOut; false when the
// conversion failed or wrote another count.
bool WideToAnsi(const WCHAR* pwch, int nLength, char* pszOut, int nBytes) noexcept;

// The UTF-16 units that nLength ANSI bytes take; a byte sequence that is not
// valid in the code page takes one, for its U+FFFD. -1 when the count cannot
// be made.
int WideLengthOfAnsi(const char* pch, int nLength) noexcept;
// Writes the nUnits that WideLengthOfAnsi counted to pwchOut; false when the
// conversion failed or wrote another count.
bool AnsiToWide(const char* pch, int nLength, WCHAR* pwchOut, int nUnits) noexcept;

}  // namespace kelvo_mfc
