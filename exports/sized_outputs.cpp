/*
 * Guards both ends of a sized export: the outputs are checked before any work, and the texts are
 * handed out in two passes, the first only measuring, so that the caller gets every text or none.
 */
#include "exports/sized_outputs.h"

#include <cstring>

int CheckSizedOutputs(const SizedOutput* pOutputs, size_t nOutputs) {
    for (size_t i = 0; i < nOutputs; ++i) {
        const SizedOutput& output = pOutputs[i];
        if (output.pcbBuffer == nullptr) return KELVO_E_INVALID_ARGUMENT;
        // A null buffer of size 0 asks for the size alone. Even an empty text needs 1 byte, so
        // HandOutTexts never copies into such a buffer.
        if (output.pszBuffer == nullptr && *output.pcbBuffer != 0) return KELVO_E_INVALID_ARGUMENT;
    }
    return KELVO_OK;
}

int HandOutTexts(const SizedOutput* pOutputs, const CString* pTexts, size_t nOutputs) {
    bool bAllFit = true;
    for (size_t i = 0; i < nOutputs; ++i) {
        // A CString's length is an int, so the text and its zero byte always
        // have a size that KELVO_SIZE holds.
        const KELVO_SIZE cbNeeded = static_cast<KELVO_SIZE>(pTexts[i].GetLength()) + 1;
        // For "abc" cbNeeded is 4: a size of 4 fits and becomes 3, while a size of 3 makes the
        // whole call fail and becomes 4.
        if (*pOutputs[i].pcbBuffer < cbNeeded) bAllFit = false;
    }
    for (size_t i = 0; i < nOutputs; ++i) {
        const KELVO_SIZE cchText = static_cast<KELVO_SIZE>(pTexts[i].GetLength());
        if (bAllFit) {
            std::memcpy(pOutputs[i].pszBuffer, pTexts[i].GetString(), static_cast<size_t>(cchText) + 1);
            *pOutputs[i].pcbBuffer = cchText;
        } else {
            *pOutputs[i].pcbBuffer = cchText + 1;
        }
    }
    return bAllFit ? KELVO_OK : KELVO_E_BUFFER_TOO_SMALL;
}
