#include "tools/base64_text.h"

#include "encoding/base64_values.h"

namespace kelvo_id {

std::optional<std::string> DecodeBase64(const std::string& text) {
    std::string characters;
    for (char ch : text) {
        if (ch != '\n' && ch != '\r') characters += ch;
    }
    if (characters.size() % 4 != 0) return std::nullopt;

    std::string bytes;
    for (size_t group = 0; group < characters.size(); group += 4) {
        const bool last = group + 4 == characters.size();
        int sextets[4];
        int padding = 0;
        for (int i = 0; i < 4; ++i) {
            const char ch = characters[group + i];
            if (ch == '=' && last && i >= 2) {
                sextets[i] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) return std::nullopt;  // data after a pad character
            sextets[i] = Base64Value(ch, Base64Form::Standard);
            if (sextets[i] < 0) return std::nullopt;
        }
        const unsigned value = (static_cast<unsigned>(sextets[0]) << 18) | (static_cast<unsigned>(sextets[1]) << 12) |
                               (static_cast<unsigned>(sextets[2]) << 6) | static_cast<unsigned>(sextets[3]);
        bytes += static_cast<char>((value >> 16) & 0xFF);
        if (padding < 2) bytes += static_cast<char>((value >> 8) & 0xFF);
        if (padding < 1) bytes += static_cast<char>(value & 0xFF);
    }
    return bytes;
}

}  // namespace kelvo_id
