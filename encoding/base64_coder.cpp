#include "encoding/base64_coder.h"

#include <cstring>
#include <new>

#include "encoding/base64_encode.h"

namespace {

void ReleaseBlock(char*& pBlock) {
    if (pBlock != nullptr) {
        char* pHeld = pBlock;
        pBlock = nullptr;
        ::operator delete(pHeld);
    }
}

// Frees the temporary buffer of one encoding on every way out of Encode.
class TemporaryBuffer {
public:
    TemporaryBuffer() : m_buffer{nullptr, 0, nullptr, 0} {}
    ~TemporaryBuffer() { ByteBufferFree(&m_buffer); }
    TemporaryBuffer(const TemporaryBuffer&) = delete;
    TemporaryBuffer& operator=(const TemporaryBuffer&) = delete;

    ByteBuffer* Get() { return &m_buffer; }

private:
    ByteBuffer m_buffer;
};

}  // namespace

CBase64Coder::CBase64Coder() : m_pszEncoded(nullptr), m_pszSecond(nullptr) {}

CBase64Coder::~CBase64Coder() {
    ReleaseBlock(m_pszEncoded);
    ReleaseBlock(m_pszSecond);
}

void CBase64Coder::FreeBuffer(int nKind) {
    if (nKind == 1) {
        ReleaseBlock(m_pszEncoded);
    } else if (nKind == 2) {
        ReleaseBlock(m_pszSecond);
    }
}

const char* CBase64Coder::Encode(const char* pData, int nLength) {
    FreeBuffer(1);
    if (nLength <= 0) return nullptr;

    // Any failure, a block the buffer could not get or the held text that
    // operator new could not give, ends the encoding with no text held.
    try {
        TemporaryBuffer buffer;
        if (!Base64Encode(buffer.Get(), pData, nLength)) return nullptr;

        // The buffer always ends in the final line feed; its place in the
        // held text takes the terminating zero. Line feeds inside the text,
        // and a last one before the final, stay.
        const int nCount = buffer.Get()->count;
        char* pszText = static_cast<char*>(::operator new(static_cast<std::size_t>(nCount)));
        std::memcpy(pszText, buffer.Get()->data, static_cast<std::size_t>(nCount - 1));
        pszText[nCount - 1] = '\0';
        m_pszEncoded = pszText;
        return m_pszEncoded;
    } catch (...) {
        m_pszEncoded = nullptr;
        return nullptr;
    }
}
