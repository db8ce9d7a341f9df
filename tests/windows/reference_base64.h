// The tests' own Base64 of an identifier, as the library hands it out:
// RFC 4648 characters with "=" padding, a line feed after the 72nd character
// and after every 71 more, and no line feed added at the end.
#pragma once

#include <string>

namespace windows_test {

std::string ReferenceBase64(const std::string& bytes);

}  // namespace windows_test
