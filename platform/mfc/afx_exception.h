// The exceptions of the MFC-style layer. Running out of memory throws a
// CMemoryException, which is also a std::bad_alloc; a bad index or size
// throws a CInvalidArgException, which is also a std::invalid_argument.
// Public, with CString: a host may catch them.
//
// No exception leaves the layer's shared library. The library's own
// functions never throw: they tell their inline callers in the headers
// (CString's members, the arrays) that memory ran out, and these throw. So
// an exception is thrown in the module whose code called the layer, Kelvo's
// library or a host, and is caught there, whichever copy of the compiler's
// runtime that module carries: on Windows every module carries its own, and
// an exception could not unwind from one copy's frames into another's.
//
// Both classes are defined here in full, so every module has them as its
// own; on Linux they keep default visibility, so that the copies are one
// type wherever a copy is caught. They live in Kelvo's namespace, so a
// host's own classes of these names are other types.
#ifndef KELVO_MFC_AFX_EXCEPTION_H
#define KELVO_MFC_AFX_EXCEPTION_H

#include <new>
#include <stdexcept>

#if defined(_WIN32)
#define KELVO_MFC_EXCEPTION_CLASS
#else
#define KELVO_MFC_EXCEPTION_CLASS __attribute__((visibility("default")))
#endif

namespace kelvo_mfc {

class KELVO_MFC_EXCEPTION_CLASS CMemoryException : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "out of memory"; }
};

class KELVO_MFC_EXCEPTION_CLASS CInvalidArgException : public std::invalid_argument {
public:
    explicit CInvalidArgException(const char* pszWhat) : std::invalid_argument(pszWhat) {}
};

[[noreturn]] inline void AfxThrowMemoryException() { throw CMemoryException(); }
[[noreturn]] inline void AfxThrowInvalidArgException(const char* pszWhat) { throw CInvalidArgException(pszWhat); }

// Throws CMemoryException when bDone is false: what the layer's library
// gives back from a step that needed memory.
inline void AfxCheckMemory(bool bDone) {
    if (!bDone) AfxThrowMemoryException();
}

}  // namespace kelvo_mfc

using kelvo_mfc::CInvalidArgException;
using kelvo_mfc::CMemoryException;

#endif  // KELVO_MFC_AFX_EXCEPTION_H
