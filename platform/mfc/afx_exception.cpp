/*
 * Holds the text and the throws of the layer's two exceptions; the out-of-memory text is a
 * literal, needing no allocation.
 */
#include "platform/mfc/afx_exception.h"

namespace kelvo_mfc {

const char* CMemoryException::what() const noexcept { return "out of memory"; }

CInvalidArgException::CInvalidArgException(const char* pszWhat) : std::invalid_argument(pszWhat) {}

void AfxThrowMemoryException() { throw CMemoryException(); }

void AfxThrowInvalidArgException(const char* pszWhat) { throw CInvalidArgException(pszWhat); }

}  // namespace kelvo_mfc
