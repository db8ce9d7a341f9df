// Encodes an identifier in the library's Base64 form and holds the text until
// the next encoding.
#pragma once

class CBase64Coder {
public:
    CBase64Coder();
    ~CBase64Coder();

    CBase64Coder(const CBase64Coder&) = delete;
    CBase64Coder& operator=(const CBase64Coder&) = delete;

    // Encodes the nLength bytes at pData and returns the held text: the
    // library's Base64 text without its final line feed, zero-terminated.
    // Null for a length of 0 or below and for an encoding that failed; the
    // text held before is released in every case. The address stays valid
    // until the next Encode, FreeBuffer(1) or the coder's destruction.
    // Throws nothing.
    const char* Encode(const char* pData, int nLength);

    // Kind 1 releases the held text, kind 2 the second block; any other kind
    // does nothing. Releasing what is not held does nothing.
    void FreeBuffer(int nKind);

    char* m_pszEncoded;  // the held text, from operator new; null when none
    char* m_pszSecond;   // a second owned block; nothing of the library fills it
};
