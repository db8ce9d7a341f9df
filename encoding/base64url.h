// Base64url (RFC 4648, section 5) without padding: the alphabet of
// Base64Alphabet with "-" and "_" for its last two characters, no "=", no
// line feeds. The fingerprint's hashes are written in it.
#pragma once

#include <cstddef>

// The characters for nLength bytes: 4 for every 3, and 2 or 3 for a short
// last group.
constexpr size_t Base64UrlLength(size_t nLength) { return nLength / 3 * 4 + (nLength % 3 == 0 ? 0 : nLength % 3 + 1); }

// Writes the Base64UrlLength(nLength) characters of the bytes at pData to
// pszOut, and no terminating zero.
void Base64UrlEncode(const unsigned char* pData, size_t nLength, char* pszOut);

// Whether c is one of the 64 characters.
bool IsBase64UrlCharacter(char c);

// Whether the nCharacters characters at pText are the unpadded Base64url of
// some bytes, written the one way the encoder writes them: every character of
// the alphabet, a length that a number of bytes gives, and the unused low
// bits of the last character zero.
bool IsCanonicalBase64Url(const char* pText, size_t nCharacters);
