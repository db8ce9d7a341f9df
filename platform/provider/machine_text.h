// Small text rules shared by the machine classes: how file contents become
// property values. Blanks, case and numbers are ascii_text.h's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii_text.h"
#include "platform/com/com_export.h"
#include "platform/com/wmi_provider.h"

namespace kelvo_com {

// Without control characters (below 0x20, and 0x7F): sysfs pads some
// identifiers with NUL bytes or carries stray line feeds inside them.
std::string WithoutControlCharacters(std::string_view text);

// A string value from text read on the machine, taken as UTF-8: a byte that
// is not part of a valid sequence becomes U+FFFD, so odd bytes in a name can
// never break the conversion.
WmiValue TextValue(const std::string& text);
// A string value, or null when there is no text.
WmiValue TextOrNull(const std::optional<std::string>& text);

// A CIM uint16/uint32/sint32 value as WMI hands it over (VT_I4), or null
// when there is no number or it does not fit.
WmiValue Int32OrNull(const std::optional<long long>& number);

}  // namespace kelvo_com
