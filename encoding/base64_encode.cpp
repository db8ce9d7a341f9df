#include "encoding/base64_encode.h"

#include <climits>
#include <cstdint>
#include <cstring>

constexpr char Base64Alphabet[64] = {
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M',
    'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z',
    'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
    'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '/',
};

namespace {

// A line feed follows each character after which the buffer's count (line
// feeds included) is a whole multiple of this: lines of 72, then 71, 71, ...
const int kLineBreakCount = 72;

// A longer text's characters are made a chunk at a time on the stack and then
// appended in runs, not one call per character. The chunk is a whole number of groups, so
// only the last chunk can end in a short group.
const int kChunkGroups = 256;
const int kChunkBytes = 3 * kChunkGroups;
const int kChunkCharacters = 4 * kChunkGroups;

// The buffer must hold its count with room to spare (it is never full) in a
// block whose size, a multiple of 512, fits an int.
const std::int64_t kLargestCount = std::int64_t{INT_MAX} / 512 * 512 - 1;

// The buffer's count after encoding nLength bytes: the Base64 characters, the
// line feeds among them and the final line feed.
std::int64_t EncodedCount(int nLength) {
    if (nLength <= 0) return 1;
    const std::int64_t nCharacters = 4 * ((std::int64_t{nLength} + 2) / 3);
    const std::int64_t nInnerBreaks =
        nCharacters < kLineBreakCount ? 0 : (nCharacters - kLineBreakCount) / (kLineBreakCount - 1) + 1;
    return nCharacters + nInnerBreaks + 1;
}

// The two characters of every 12-bit value, made from the alphabet when the
// library is compiled: a group of three bytes then takes two look-ups, not
// four. Constant like the alphabet.
struct CharacterPairs {
    char pairs[4096][2];
};

constexpr CharacterPairs MakeCharacterPairs() {
    CharacterPairs table{};
    for (int i = 0; i < 4096; ++i) {
        table.pairs[i][0] = Base64Alphabet[i >> 6];
        table.pairs[i][1] = Base64Alphabet[i & 63];
    }
    return table;
}

constexpr CharacterPairs kCharacterPairs = MakeCharacterPairs();

// The four bytes at p, first byte highest, whatever the machine's byte order.
// Compilers turn this into one load.
std::uint32_t LoadBigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The four characters of one group of three bytes, given as a 24-bit value.
void PutGroup(char* pOut, std::uint32_t nGroup) {
    std::memcpy(pOut, kCharacterPairs.pairs[nGroup >> 12], 2);
    std::memcpy(pOut + 2, kCharacterPairs.pairs[nGroup & 0xFFF], 2);
}

// Writes the Base64 characters of nLength bytes to pOut and returns how many.
// Bytes are taken as unsigned values, so none of 128 or more is sign-extended;
// a short last group gets zero bits for its missing bytes and "=" padding.
// Every read stays inside the nLength bytes.
int EncodeGroups(const unsigned char* pIn, int nLength, char* pOut) {
    char* p = pOut;
    int i = 0;
    // Four groups at a time from three 4-byte loads.
    for (; nLength - i >= 12; i += 12) {
        const std::uint32_t nWord0 = LoadBigEndian32(pIn + i);
        const std::uint32_t nWord1 = LoadBigEndian32(pIn + i + 4);
        const std::uint32_t nWord2 = LoadBigEndian32(pIn + i + 8);
        PutGroup(p, nWord0 >> 8);
        PutGroup(p + 4, ((nWord0 << 16) | (nWord1 >> 16)) & 0xFFFFFFu);
        PutGroup(p + 8, ((nWord1 << 8) | (nWord2 >> 24)) & 0xFFFFFFu);
        PutGroup(p + 12, nWord2 & 0xFFFFFFu);
        p += 16;
    }
    for (; nLength - i >= 3; i += 3) {
        PutGroup(p, (std::uint32_t{pIn[i]} << 16) | (std::uint32_t{pIn[i + 1]} << 8) | pIn[i + 2]);
        p += 4;
    }
    const int nLeft = nLength - i;
    if (nLeft > 0) {
        std::uint32_t nGroup = std::uint32_t{pIn[i]} << 16;
        if (nLeft == 2) nGroup |= std::uint32_t{pIn[i + 1]} << 8;
        p[0] = Base64Alphabet[nGroup >> 18];
        p[1] = Base64Alphabet[(nGroup >> 12) & 63];
        p[2] = nLeft == 2 ? Base64Alphabet[(nGroup >> 6) & 63] : '=';
        p[3] = '=';
        p += 4;
    }
    return static_cast<int>(p - pOut);
}

// Appends characters, with a line feed right after each one that brings the
// count to a multiple of 72. A line feed is not a character of the rule: after
// it the count is one past a multiple of 72, so the next break comes 71
// characters later.
bool PutCharacters(ByteBuffer* out, const char* pCharacters, int nCount) {
    while (nCount > 0) {
        const int nToBreak = kLineBreakCount - out->count % kLineBreakCount;
        const int nRun = nCount < nToBreak ? nCount : nToBreak;
        if (!ByteBufferPutBytes(out, pCharacters, nRun)) return false;
        pCharacters += nRun;
        nCount -= nRun;
        if (nRun == nToBreak && !ByteBufferPut(out, '\n')) return false;
    }
    return true;
}

// Spreads the nCharacters Base64 characters at pText into their lines in
// place: the line feed after character 72 + 71*m goes in and what follows it
// moves up. Working from the last line back, every run moves before anything
// is written over it. The block must have room for the line feeds.
void SpreadIntoLines(char* pText, int nCharacters) {
    if (nCharacters < kLineBreakCount) return;
    const int nBreaks = (nCharacters - kLineBreakCount) / (kLineBreakCount - 1) + 1;
    int nEnd = nCharacters;
    for (int m = nBreaks - 1; m >= 0; --m) {
        const int nStart = kLineBreakCount + (kLineBreakCount - 1) * m;
        std::memmove(pText + nStart + m + 1, pText + nStart, static_cast<std::size_t>(nEnd - nStart));
        pText[nStart + m] = '\n';
        nEnd = nStart;
    }
}

}  // namespace

bool Base64Encode(ByteBuffer* out, const char* pData, int nLength) {
    // Checked before anything is allocated or read: a length the buffer could
    // not count must not start an encoding that would overflow part way.
    const std::int64_t nCount = EncodedCount(nLength);
    if (nCount > kLargestCount) {
        out->data = nullptr;
        out->capacity = 0;
        out->cursor = nullptr;
        out->count = 0;
        return false;
    }
    if (!ByteBufferInit(out)) return false;

    const unsigned char* pIn = reinterpret_cast<const unsigned char*>(pData);
    int nLeft = nLength > 0 ? nLength : 0;

    // A text that leaves the first block not full (inputs up to 375 bytes)
    // never makes it grow, so it is written straight into the block.
    if (nCount < out->capacity) {
        const int nCharacters = EncodeGroups(pIn, nLeft, out->data);
        SpreadIntoLines(out->data, nCharacters);
        out->count = static_cast<int>(nCount);
        out->data[out->count - 1] = '\n';
        out->cursor = out->data + out->count;
        return true;
    }

    // A longer one goes through the buffer a run at a time, so the block
    // grows at the very bytes it would grow at one byte at a time.
    char characters[kChunkCharacters];
    while (nLeft > 0) {
        const int nTake = nLeft < kChunkBytes ? nLeft : kChunkBytes;
        const int nCharacters = EncodeGroups(pIn, nTake, characters);
        if (!PutCharacters(out, characters, nCharacters)) return false;
        pIn += nTake;
        nLeft -= nTake;
    }
    return ByteBufferPut(out, '\n');
}
