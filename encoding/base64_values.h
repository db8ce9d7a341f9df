// The one table from a Base64 character back to its 6-bit value, for both
// alphabets of RFC 4648: Base64, whose last two characters are "+" and "/",
// and Base64url, whose are "-" and "_".
#pragma once

enum class Base64Form { Standard, Url };

// The value of c in the form's alphabet, 0 to 63; -1 for any other
// character ("=" and line feeds included).
int Base64Value(char c, Base64Form form);
