// The exceptions of the MFC-style layer. Running out of memory throws a
// CMemoryException, which is also a std::bad_alloc; a bad index or size
// throws a CInvalidArgException, which is also a std::invalid_argument.
// Public, with CString: a host may catch them.
#ifndef KELVO_MFC_AFX_EXCEPTION_H
#define KELVO_MFC_AFX_EXCEPTION_H

#include <new>
#include <stdexcept>

#include "afx_export.h"

namespace kelvo_mfc {

class KELVO_MFC_API CMemoryException : public std::bad_alloc {
public:
    const char* what() const noexcept override;
};

class KELVO_MFC_API CInvalidArgException : public std::invalid_argument {
public:
    explicit CInvalidArgException(const char* pszWhat);
};

[[noreturn]] KELVO_MFC_API void AfxThrowMemoryException();
[[noreturn]] KELVO_MFC_API void AfxThrowInvalidArgException(const char* pszWhat);

}  // namespace kelvo_mfc

using kelvo_mfc::CInvalidArgException;
using kelvo_mfc::CMemoryException;

#endif  // KELVO_MFC_AFX_EXCEPTION_H
