// The "Name:\tvalue" lines of proc/<pid>/status.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The value of the line named name, without the blanks around it; nothing
// when there is no such line.
std::optional<std::string> StatusField(std::string_view status, std::string_view name);
