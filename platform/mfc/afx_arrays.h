// The MFC-style arrays: CStringArray, CPtrArray and CUIntArray. They grow on
// SetAtGrow and SetSize; an allocation that fails throws CMemoryException, and
// an index or size out of range throws CInvalidArgException.
#pragma once

#include <vector>

#include "platform/mfc/afx_exception.h"
#include "kelvo/afx_export.h"
#include "platform/mfc/afx_string.h"
#include "platform/wmi_platform.h"

namespace kelvo_mfc {

// The one shape behind the three arrays.
template <typename TElement>
class CElementArray {
public:
    CElementArray() = default;
    CElementArray(const CElementArray&) = delete;
    CElementArray& operator=(const CElementArray&) = delete;

    int GetSize() const noexcept { return static_cast<int>(m_elements.size()); }
    int GetUpperBound() const noexcept { return GetSize() - 1; }

    // Sets the number of elements; new ones are empty or zero. nGrowBy is how
    // many elements to add in one step when the array grows (-1 keeps the
    // current step).
    void SetSize(int nNewSize, int nGrowBy = -1) {
        if (nNewSize < 0) AfxThrowInvalidArgException("SetSize: negative size");
        if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
        Guard([&] {
            if (static_cast<size_t>(nNewSize) > m_elements.capacity() && m_nGrowBy > 0) {
                size_t nStep = static_cast<size_t>(m_nGrowBy);
                m_elements.reserve(((static_cast<size_t>(nNewSize) + nStep - 1) / nStep) * nStep);
            }
            m_elements.resize(static_cast<size_t>(nNewSize));
        });
    }

    const TElement& GetAt(int nIndex) const {
        CheckIndex(nIndex);
        return m_elements[static_cast<size_t>(nIndex)];
    }
    void SetAt(int nIndex, const TElement& element) {
        CheckIndex(nIndex);
        m_elements[static_cast<size_t>(nIndex)] = element;
    }
    const TElement& operator[](int nIndex) const { return GetAt(nIndex); }
    TElement& ElementAt(int nIndex) {
        CheckIndex(nIndex);
        return m_elements[static_cast<size_t>(nIndex)];
    }

    // Stores the element at nIndex, growing the array to reach it.
    void SetAtGrow(int nIndex, const TElement& element) {
        if (nIndex < 0) AfxThrowInvalidArgException("SetAtGrow: negative index");
        if (nIndex >= GetSize()) SetSize(nIndex + 1);
        m_elements[static_cast<size_t>(nIndex)] = element;
    }
    int Add(const TElement& element) {
        const int nIndex = GetSize();
        SetAtGrow(nIndex, element);
        return nIndex;
    }
    void RemoveAll() noexcept { m_elements.clear(); }

private:
    void CheckIndex(int nIndex) const {
        if (nIndex < 0 || nIndex >= GetSize()) AfxThrowInvalidArgException("array index out of range");
    }

    template <typename TAction>
    static void Guard(TAction action) {
        try {
            action();
        } catch (const CMemoryException&) {
            throw;
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        } catch (const std::length_error&) {
            AfxThrowMemoryException();
        }
    }

    std::vector<TElement> m_elements;
    int m_nGrowBy = 0;
};

class KELVO_MFC_API CStringArray : public CElementArray<CString> {};
class KELVO_MFC_API CPtrArray : public CElementArray<void*> {};
class KELVO_MFC_API CUIntArray : public CElementArray<UINT> {};

}  // namespace kelvo_mfc

using kelvo_mfc::CPtrArray;
using kelvo_mfc::CStringArray;
using kelvo_mfc::CUIntArray;
