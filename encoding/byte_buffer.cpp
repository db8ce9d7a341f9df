#include "encoding/byte_buffer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

const int kGrowthStep = 512;

// Adds one step to the block. A failed realloc leaves the old block where it
// was, so the record keeps it and stays as it was.
bool Grow(ByteBuffer* buffer) {
    if (buffer->capacity > INT_MAX - kGrowthStep) return false;
    const int nCapacity = buffer->capacity + kGrowthStep;
    char* pMoved = static_cast<char*>(std::realloc(buffer->data, static_cast<std::size_t>(nCapacity)));
    if (pMoved == nullptr) return false;
    buffer->data = pMoved;
    buffer->capacity = nCapacity;
    buffer->cursor = pMoved + buffer->count;
    return true;
}

}  // namespace

bool ByteBufferInit(ByteBuffer* buffer) {
    char* pBlock = static_cast<char*>(std::malloc(kGrowthStep));
    if (pBlock == nullptr) {
        buffer->data = nullptr;
        buffer->capacity = 0;
        buffer->cursor = nullptr;
        buffer->count = 0;
        return false;
    }
    pBlock[0] = '\0';
    buffer->data = pBlock;
    buffer->capacity = kGrowthStep;
    buffer->cursor = pBlock;
    buffer->count = 0;
    return true;
}

// The byte that fills the block makes it grow. Growing just before storing
// that byte, rather than just after, gives the same block sizes in the same
// order, and a failed growth then leaves the buffer untouched instead of full.
bool ByteBufferPut(ByteBuffer* buffer, char value) {
    if (buffer->count + 1 == buffer->capacity && !Grow(buffer)) return false;
    *buffer->cursor++ = value;
    ++buffer->count;
    return true;
}

bool ByteBufferPutBytes(ByteBuffer* buffer, const char* pBytes, int nCount) {
    while (nCount > 0) {
        // Copy what fits without filling the block; the byte that fills it
        // goes through ByteBufferPut, which grows the block first.
        const int nFits = buffer->capacity - buffer->count - 1;
        const int nRun = nCount < nFits ? nCount : nFits;
        std::memcpy(buffer->cursor, pBytes, static_cast<std::size_t>(nRun));
        buffer->cursor += nRun;
        buffer->count += nRun;
        pBytes += nRun;
        nCount -= nRun;
        if (nCount > 0) {
            if (!ByteBufferPut(buffer, *pBytes)) return false;
            ++pBytes;
            --nCount;
        }
    }
    return true;
}

void ByteBufferFree(ByteBuffer* buffer) {
    std::free(buffer->data);
    buffer->capacity = 0;
    buffer->count = 0;
    buffer->cursor = nullptr;
    buffer->data = nullptr;
}
