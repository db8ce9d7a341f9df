// What the tests check the library against, worked out another way than the
// library does it: plain RFC 4648 Base64 from a bit accumulator, and the line
// layout from character positions rather than from the buffer's count.
#pragma once

#include <string>
#include <vector>

#include "encoding/byte_buffer.h"

namespace encoding_test {

using Bytes = std::vector<unsigned char>;

// RFC 4648 Base64 with "=" padding and no line breaks.
std::string ReferenceBase64(const Bytes& bytes);

// The library's buffer text for these Base64 characters: a line feed after
// character 72 + 71*m (counted from 1), then the final line feed.
std::string WithLineFeeds(const std::string& characters);

// The coder's text for these bytes (CBase64Coder::Encode): the buffer's
// text without its final line feed; empty for no bytes.
std::string CoderText(const std::string& bytes);

// The text without its line feeds.
std::string WithoutLineFeeds(const std::string& text);

// The buffer's count for an input of nLength bytes, from the closed formula
// L + F + 1 with 64-bit arithmetic.
long long FormulaCount(long long nLength);

// The count bytes the buffer holds, as a string.
std::string BufferText(const ByteBuffer& buffer);

// nLength bytes from a fixed seed, so a failure repeats.
Bytes RandomBytes(int nLength, unsigned nSeed);

const char* AsChars(const Bytes& bytes);
int LengthOf(const Bytes& bytes);

}  // namespace encoding_test
