/*
 * Computes expected Base64 texts and sizes for the encoder tests, along with repeatable input.
 * Bytes become plain Base64 first, and line feeds are then added by character position. The size
 * formula reaches the same total by arithmetic alone, so text and count can be checked separately.
 */
#include "tests/encoding/reference_base64.h"

#include <random>

namespace encoding_test {

namespace {

// RFC 4648, Table 1, by ranges.
char Symbol(unsigned nValue) {
    if (nValue < 26) return static_cast<char>('A' + nValue);
    if (nValue < 52) return static_cast<char>('a' + (nValue - 26));
    if (nValue < 62) return static_cast<char>('0' + (nValue - 52));
    return nValue == 62 ? '+' : '/';
}

}  // namespace

std::string ReferenceBase64(const Bytes& bytes) {
    std::string text;
    unsigned long nBits = 0;
    int nHeld = 0;
    for (unsigned char byte : bytes) {
        // Only the low nHeld bits are still wanted, at most 12 after a byte is added; the mask
        // drops older ones.
        nBits = ((nBits << 8) | byte) & 0xFFFFFFu;
        nHeld += 8;
        while (nHeld >= 6) {
            nHeld -= 6;
            text += Symbol((nBits >> nHeld) & 63u);
        }
    }
    // Two or four bits remain when the length is not a multiple of three; zero bits fill them up
    // to six. The single byte 0x4D gives "T", then "Q" from its last two bits, then "==".
    if (nHeld > 0) text += Symbol((nBits << (6 - nHeld)) & 63u);
    while (text.size() % 4 != 0) text += '=';
    return text;
}

std::string WithLineFeeds(const std::string& characters) {
    std::string text;
    for (std::size_t k = 1; k <= characters.size(); ++k) {
        text += characters[k - 1];
        // True at 72, 143, 214 and so on.
        if (k >= 72 && (k - 72) % 71 == 0) text += '\n';
    }
    text += '\n';
    return text;
}

std::string CoderText(const std::string& bytes) {
    if (bytes.empty()) return std::string();
    std::string text = WithLineFeeds(ReferenceBase64(Bytes(bytes.begin(), bytes.end())));
    // Removes just the final line feed: 54 bytes give 72 characters, and the feed after the 72nd
    // stays.
    text.pop_back();
    return text;
}

std::string WithoutLineFeeds(const std::string& text) {
    std::string stripped;
    for (char c : text) {
        if (c != '\n') stripped += c;
    }
    return stripped;
}

long long FormulaCount(long long nLength) {
    if (nLength <= 0) return 1;
    const long long nCharacters = 4 * ((nLength + 2) / 3);
    // For 54 bytes: 72 characters, one break and the final feed make 74. For 51 bytes, 68
    // characters and no break make 69.
    const long long nBreaks = nCharacters < 72 ? 0 : (nCharacters - 72) / 71 + 1;
    return nCharacters + nBreaks + 1;
}

std::string BufferText(const ByteBuffer& buffer) {
    return std::string(buffer.data, static_cast<std::size_t>(buffer.count));
}

Bytes RandomBytes(int nLength, unsigned nSeed) {
    // The C++ standard fixes this generator's sequence, so a seed gives the same bytes with every
    // standard library.
    std::mt19937 generator(nSeed);
    Bytes bytes(static_cast<std::size_t>(nLength));
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(generator() & 0xFFu);
    return bytes;
}

const char* AsChars(const Bytes& bytes) { return reinterpret_cast<const char*>(bytes.data()); }

int LengthOf(const Bytes& bytes) { return static_cast<int>(bytes.size()); }

}  // namespace encoding_test
