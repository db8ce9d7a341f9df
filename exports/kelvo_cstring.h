/*
 * kelvo/cstring.h: GetHardwareID (ordinal 1 of Kelvo.dll) and Kelvo's
 * CString, for C++ hosts built by GCC or clang (on Windows, mingw-w64's),
 * which share the C++ ABI of Kelvo's MFC-style layer (kelvomfc).
 *
 * Include it in place of kelvo.h, which it includes; link kelvomfc with
 * kelvo (Kelvo::kelvo in CMake does, and pkg-config's kelvo++). It makes
 * kelvo_mfc::CString the host's CString at global scope, as an MFC-style host
 * expects: a host that has a CString of its own includes kelvo.h alone and
 * calls the C functions, which give the same texts. Hosts built by MSVC use
 * the C functions too.
 */
#ifndef KELVO_CSTRING_H
#define KELVO_CSTRING_H

#if !defined(__cplusplus) || defined(_MSC_VER)
#error "kelvo/cstring.h is for C++ hosts built by GCC or clang; other hosts include kelvo.h and call its C functions"
#endif

#include "kelvo.h"
#include "kelvo/afx_string.h"

using kelvo_mfc::CString;

/* The MAC text of the first qualifying adapter, the processor ID and the
   disk ID into the caller's CString objects, as GetHardwareIDA gives them.
   The strings are not emptied first: each query writes into the caller's
   string as it stands, a value that WMI does not give leaves the caller's
   text, and the processor and disk texts are then encoded as they stand.
   One string may be passed more than once (GetHardwareID(s, s, s)): each
   query writes it in turn, as if the strings were distinct.

   1 when the WMI connection opened and the strings were written; 0 when it
   could not be opened, with the strings untouched. Each string is written
   only when the call succeeds, so a call that ends early (0, or memory
   running out) leaves them all as they were.

   When memory runs out: on Linux CMemoryException (a std::bad_alloc) passes
   out to the caller; on Windows no exception leaves Kelvo.dll and the call
   gives 0. CString's own members throw CMemoryException when memory runs
   out and CInvalidArgException (a std::invalid_argument) for a bad index,
   from their inline code in the host's own module, so the host catches them
   with whichever C++ runtime it links. Threads and COM as for every
   function of kelvo.h. */
extern "C" KELVO_API int KELVO_CALL GetHardwareID(kelvo_mfc::CString& strMac, kelvo_mfc::CString& strProcessorID,
                                                  kelvo_mfc::CString& strDiskDriveID);

#endif /* KELVO_CSTRING_H */
