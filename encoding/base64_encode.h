// The library's Base64 text: the characters of RFC 4648 Base64 with "="
// padding, a line feed after the 72nd character and after every 71 more, and
// one final line feed.
#pragma once

#include "encoding/byte_buffer.h"

// Maps a 6-bit value to its Base64 character: "A" to "Z", "a" to "z", "0" to
// "9", "+", "/". A constant, so encoders on several threads share it safely.
extern const char Base64Alphabet[64];

// Initialises out (a record that holds no block) and appends the Base64 text
// of the nLength bytes at pData; zero bytes among them are encoded like any
// other. A length of 0 or below reads nothing and leaves one line feed.
//
// False when the encoding could not be finished. Either the text would be too
// long for the buffer's int count (then no byte is read, nothing is allocated
// and out is left released), or a block could not be had; in every case the
// caller still calls ByteBufferFree(out).
[[nodiscard]] bool Base64Encode(ByteBuffer* out, const char* pData, int nLength);
