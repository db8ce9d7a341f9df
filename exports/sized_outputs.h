// The outputs of the sized exports: a caller's buffer with the size that
// says its capacity on entry and the length written (or needed) on return.
#pragma once

#include <cstddef>

#include "exports/kelvo.h"
#include "platform/mfc/afx.h"

struct SizedOutput {
    char* pszBuffer;
    KELVO_SIZE* pcbBuffer;
};

// KELVO_OK when every output can be used: its size pointer is set, and its
// buffer too unless the size is 0. KELVO_E_INVALID_ARGUMENT otherwise.
int CheckSizedOutputs(const SizedOutput* pOutputs, size_t nOutputs);

// Writes each text with its zero byte into its buffer and its length into its
// size, when every text fits: KELVO_OK. When one does not, writes no buffer,
// sets every size to the bytes its text needs with the zero byte and gives
// KELVO_E_BUFFER_TOO_SMALL.
int HandOutTexts(const SizedOutput* pOutputs, const CString* pTexts, size_t nOutputs);
