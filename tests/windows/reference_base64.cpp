/*
 * Encodes bytes three at a time into four Base64 characters, then copies the result with line
 * feeds put in. Empty input gives an empty text.
 */
#include "tests/windows/reference_base64.h"

namespace windows_test {

std::string ReferenceBase64(const std::string& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string plain;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t nLeft = bytes.size() - i;
        // Missing bytes count as zero bits: the single byte 0x4D gives "TQ==".
        unsigned long group = static_cast<unsigned char>(bytes[i]) << 16;
        if (nLeft > 1) group |= static_cast<unsigned long>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (nLeft > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
        plain += kAlphabet[(group >> 18) & 63];
        plain += kAlphabet[(group >> 12) & 63];
        plain += nLeft > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        plain += nLeft > 2 ? kAlphabet[group & 63] : '=';
    }

    std::string text;
    for (size_t n = 1; n <= plain.size(); ++n) {
        text += plain[n - 1];
        // Breaks follow characters 72, 143, 214 and so on.
        if (n == 72 || (n > 72 && (n - 72) % 71 == 0)) text += '\n';
    }
    return text;
}

}  // namespace windows_test
