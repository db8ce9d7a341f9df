// Kelvo: which machine is this? The four functions each open their own WMI
// connection on the calling thread, read the machine's identifiers, close
// the connection and return 1, or return 0 without writing anything when the
// connection cannot be opened.
//
// The char* outputs carry no size: each buffer must hold the whole text and
// its terminating zero byte. No pointer may be null.
#pragma once

#include "platform/mfc/afx_string.h"

#if defined(_WIN32)
#define KELVO_API
#define KELVO_CALL __cdecl
#else
#define KELVO_API __attribute__((visibility("default")))
#define KELVO_CALL
#endif

extern "C" {

// The MAC text of the first qualifying adapter, the processor identifier and
// the disk drive identifier (both in Base64), into the caller's strings. A
// value that is not found leaves the caller's text; the processor and disk
// texts are then encoded as they stand.
KELVO_API BOOL KELVO_CALL GetHardwareID(CString& strMac, CString& strProcessorID, CString& strDiskDriveID);

// The same three texts into the caller's buffers; a value not found is empty.
KELVO_API BOOL KELVO_CALL GetHardwareIDA(char* pszMac, char* pszProcessorID, char* pszDiskDriveID);

// As GetHardwareIDA, with the MAC addresses of all qualifying adapters,
// joined by ";;;", in the first buffer.
KELVO_API BOOL KELVO_CALL GetHardwareIDAEx(char* pszMacList, char* pszProcessorID, char* pszDiskDriveID);

// The MAC addresses of all qualifying adapters, joined by ";;;".
KELVO_API BOOL KELVO_CALL GetMacID(char* pszMacList);

}  // extern "C"
