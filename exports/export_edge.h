// The one edge every export runs its body inside: no exception leaves the
// library. Every module of a Windows process carries its own copy of the
// compiler's runtime, and no exception can unwind from this library's
// frames into the caller's (on x86 the process ends); a C caller has no way
// to catch one on any platform.
#pragma once

#include <new>

#include "exports/kelvo.h"
#include "platform/mfc/afx.h"

// The edge of the exports that give a KELVO_ result: the body's result, or
// for an exception, KELVO_E_OUT_OF_MEMORY when memory ran out (CMemoryException
// included) and KELVO_E_INTERNAL for any other; never success.
template <typename Body>
int RunResultExport(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return KELVO_E_OUT_OF_MEMORY;
    } catch (...) {
        return KELVO_E_INTERNAL;
    }
}

// The edge of the four original exports. On Linux every module shares the
// system's one C++ runtime, and memory running out in the string class
// passes on to the caller as its exception (CMemoryException), as an
// MFC-style host expects; on Windows the export gives FALSE instead. Any
// other exception gives FALSE on both. Either way nothing was written.
template <typename Call>
BOOL RunOriginalExport(Call&& call) {
    try {
        return call();
    } catch (const std::bad_alloc&) {
#if defined(_WIN32)
        return FALSE;
#else
        throw;
#endif
    } catch (...) {
        return FALSE;
    }
}
