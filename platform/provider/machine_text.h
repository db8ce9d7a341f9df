// Small text rules shared by the machine classes: how file contents become
// property values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/com_export.h"
#include "platform/com/wmi_provider.h"

namespace kelvo_com {

// Without blanks (spaces, tabs, line ends) at either end.
std::string TrimBlanks(std::string_view text);
// The same, as a view into text: for parsing, where no copy is needed.
std::string_view TrimBlanksView(std::string_view text);

// Without control characters (below 0x20, and 0x7F): sysfs pads some
// identifiers with NUL bytes or carries stray line feeds inside them.
std::string WithoutControlCharacters(std::string_view text);

// ASCII letters in upper case; other bytes unchanged.
std::string UpperAscii(const std::string& text);

// A string value from text read on the machine, taken as UTF-8: a byte that
// is not part of a valid sequence becomes U+FFFD, so odd bytes in a name can
// never break the conversion.
WmiValue TextValue(const std::string& text);
// A string value, or null when there is no text.
WmiValue TextOrNull(const std::optional<std::string>& text);

// A CIM uint16/uint32/sint32 value as WMI hands it over (VT_I4), or null
// when there is no number or it does not fit.
WmiValue Int32OrNull(const std::optional<long long>& number);

// Numbers as sysfs and procfs write them. Each takes the whole text or
// nothing: no '+', nothing after the digits but blanks, nothing past the
// type's range.
// Decimal digits alone ("4"), nothing else: no blank, no sign.
KELVO_COM_API std::optional<unsigned long long> DecimalDigits(std::string_view text);
// An unsigned decimal number between blanks (" 4\n").
KELVO_COM_API std::optional<long long> ParseDecimal(std::string_view text);
// A decimal number with an optional '-' ("-1"), between blanks.
KELVO_COM_API std::optional<long long> ParseSignedDecimal(std::string_view text);
// A hexadecimal number with or without "0x" ("0x1003"), between blanks.
KELVO_COM_API std::optional<unsigned long long> ParseHex(std::string_view text);

}  // namespace kelvo_com
