// Decoding of the library's Base64 texts, for showing them to a person.
#pragma once

#include <optional>
#include <string>

namespace kelvo_id {

// The bytes of a Base64 text (RFC 4648 alphabet, '=' padding). Line feeds and
// carriage returns between characters are skipped. Nothing for a text that
// is not Base64.
std::optional<std::string> DecodeBase64(const std::string& text);

}  // namespace kelvo_id
