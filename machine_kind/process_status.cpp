#include "machine_kind/process_status.h"

#include "platform/ascii_text.h"

std::optional<std::string> StatusField(std::string_view status, std::string_view name) {
    while (!status.empty()) {
        const std::size_t end = status.find('\n');
        const std::string_view line = status.substr(0, end);
        status = end == std::string_view::npos ? std::string_view() : status.substr(end + 1);
        if (line.size() > name.size() && StartsWith(line, name) && line[name.size()] == ':') {
            return std::string(TrimBlanksView(line.substr(name.size() + 1)));
        }
    }
    return std::nullopt;
}
