// A small DLL that keeps the record of what the entry probe's pieces did, in
// the order they did it. It outlives the probe, so the record of an unload
// can still be read after it. Plain C across the DLL boundary.
#pragma once

#include <windows.h>

#if defined(KELVO_ENTRY_RECORDER_BUILDING)
#define KELVO_ENTRY_RECORDER_API __declspec(dllexport)
#else
#define KELVO_ENTRY_RECORDER_API __declspec(dllimport)
#endif

extern "C" {

// Appends one step, e.g. "DllMain 1 TRUE". Safe from any thread.
KELVO_ENTRY_RECORDER_API void EntryRecorderAdd(const char* pszStep);

// Copies the steps since the last take, each followed by a line feed, into
// pszOut (nOut bytes, always zero-terminated), and forgets them. Returns the
// length the whole record needs.
KELVO_ENTRY_RECORDER_API size_t EntryRecorderTake(char* pszOut, size_t nOut);

// When set, the probe hands DllMain no module handle at process attach, so
// that the library's registration, and with it the load, fails.
KELVO_ENTRY_RECORDER_API void EntryRecorderSetFailRegistration(BOOL bFail);
KELVO_ENTRY_RECORDER_API BOOL EntryRecorderFailRegistration();

// When set, the runtime's own start refuses the process attach, so that the
// load fails before DllMain runs.
KELVO_ENTRY_RECORDER_API void EntryRecorderSetFailRuntimeStart(BOOL bFail);
KELVO_ENTRY_RECORDER_API BOOL EntryRecorderFailRuntimeStart();

}  // extern "C"
