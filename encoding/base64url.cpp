#include "encoding/base64url.h"

#include "encoding/base64_encode.h"
#include "encoding/base64_values.h"

namespace {

char UrlCharacter(unsigned nValue) {
    if (nValue == 62) return '-';
    if (nValue == 63) return '_';
    return Base64Alphabet[nValue];
}

// The 6-bit value of a character of the alphabet; -1 for any other.
int UrlValue(char c) { return Base64Value(c, Base64Form::Url); }

}  // namespace

void Base64UrlEncode(const unsigned char* pData, size_t nLength, char* pszOut) {
    size_t i = 0;
    for (; i + 3 <= nLength; i += 3) {
        const unsigned nGroup = (unsigned{pData[i]} << 16) | (unsigned{pData[i + 1]} << 8) | pData[i + 2];
        *pszOut++ = UrlCharacter(nGroup >> 18);
        *pszOut++ = UrlCharacter((nGroup >> 12) & 63);
        *pszOut++ = UrlCharacter((nGroup >> 6) & 63);
        *pszOut++ = UrlCharacter(nGroup & 63);
    }
    const size_t nLeft = nLength - i;
    if (nLeft == 0) return;
    const unsigned nGroup = (unsigned{pData[i]} << 16) | (nLeft == 2 ? unsigned{pData[i + 1]} << 8 : 0u);
    *pszOut++ = UrlCharacter(nGroup >> 18);
    *pszOut++ = UrlCharacter((nGroup >> 12) & 63);
    if (nLeft == 2) *pszOut++ = UrlCharacter((nGroup >> 6) & 63);
}

bool IsBase64UrlCharacter(char c) { return UrlValue(c) >= 0; }

bool IsCanonicalBase64Url(const char* pText, size_t nCharacters) {
    // A last group of one character holds no whole byte.
    if (nCharacters % 4 == 1) return false;
    for (size_t i = 0; i < nCharacters; ++i) {
        if (UrlValue(pText[i]) < 0) return false;
    }
    if (nCharacters % 4 == 0) return true;
    // A short group of 2 characters carries 8 bits of its 12, of 3 carries 16
    // of 18: the rest must be zero.
    const int nUnusedMask = nCharacters % 4 == 2 ? 0x0F : 0x03;
    return (UrlValue(pText[nCharacters - 1]) & nUnusedMask) == 0;
}
