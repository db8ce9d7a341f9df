// The Base64 coder on any bytes. The input is the identifier to encode.
// Properties:
// - the text decodes back to the input, through the decoding kelvo-id
//   --decode shows;
// - the line rule holds: a line feed after the 72nd character and after every
//   71 more, and none at the end unless the last character falls on a break;
// - the encoder's buffer holds the same text with one final line feed, and
//   its count and capacity follow the buffer's rules;
// - a second encoding on the same coder gives the text a fresh coder gives.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "encoding/base64_coder.h"
#include "encoding/base64_encode.h"
#include "tests/fuzz/fuzz_property.h"
#include "tools/base64_text.h"

namespace {

using kelvo_fuzz::RequireProperty;

// The characters of a text that keeps the line rule, or false.
bool CharactersUnderLineRule(const std::string& text, std::string* pCharacters) {
    pCharacters->clear();
    size_t nOnLine = 0;
    size_t nLine = 0;  // 0 for the first line of 72, then lines of 71
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t nLineLength = nLine == 0 ? 72 : 71;
        if (text[i] == '\n') {
            if (nOnLine != nLineLength) return false;
            ++nLine;
            nOnLine = 0;
            continue;
        }
        if (nOnLine == nLineLength) return false;  // a break is missing
        pCharacters->push_back(text[i]);
        ++nOnLine;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize > 1 << 20) return 0;
    const char* pBytes = reinterpret_cast<const char*>(pData);
    const int nLength = static_cast<int>(nSize);
    const std::string input(pBytes, nSize);

    CBase64Coder coder;
    const char* pszText = coder.Encode(pBytes, nLength);
    if (nLength == 0) {
        RequireProperty(pszText == nullptr, "no bytes give no text");
        return 0;
    }
    RequireProperty(pszText != nullptr, "the coder gives a text");
    const std::string text(pszText);

    std::string characters;
    RequireProperty(CharactersUnderLineRule(text, &characters), "the line rule holds");
    RequireProperty(characters.size() == 4 * ((nSize + 2) / 3), "four characters for every three bytes or fewer");
    // The text ends in a line feed exactly when its last character ends a line.
    const bool bEndsOnBreak = characters.size() >= 72 && (characters.size() - 72) % 71 == 0;
    RequireProperty((text.back() == '\n') == bEndsOnBreak, "a final line feed only where a line ends");
    // Decoded as kelvo-id --decode shows it, line feeds and all.
    const std::optional<std::string> decoded = kelvo_id::DecodeBase64(text);
    RequireProperty(decoded.has_value() && *decoded == input, "the text decodes back to the input");

    ByteBuffer buffer{nullptr, 0, nullptr, 0};
    RequireProperty(Base64Encode(&buffer, pBytes, nLength), "the encoder finishes");
    RequireProperty(std::string(buffer.data, static_cast<size_t>(buffer.count)) == text + "\n",
            "the buffer holds the coder's text and one final line feed");
    RequireProperty(buffer.cursor == buffer.data + buffer.count, "the cursor stands after the count");
    RequireProperty(buffer.capacity % 512 == 0 && buffer.count < buffer.capacity, "the block grows in steps of 512");
    ByteBufferFree(&buffer);

    // The same coder again, first with a part of the input: the held text is
    // replaced, not added to.
    RequireProperty(coder.Encode(pBytes, nLength / 2) != nullptr || nLength / 2 == 0, "a part encodes too");
    const char* pszAgain = coder.Encode(pBytes, nLength);
    RequireProperty(pszAgain != nullptr && text == pszAgain, "a second encoding gives the first text");
    return 0;
}
