// The exceptions of the MFC-style layer. Running out of memory throws a
// CMemoryException, which is also a std::bad_alloc; a bad index or size
// throws a CInvalidArgException, which is also a std::invalid_argument.
#pragma once

#include <new>
#include <stdexcept>

#include "platform/mfc/afx_export.h"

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
