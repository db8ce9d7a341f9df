// The one WQL form the stand-in runs: "select * from <class>". Internal to the
// stand-in.
#pragma once

#include <string>
#include <string_view>

namespace kelvo_com {

// The class name as written when the text has that form: keywords in any
// case, blanks (space, tab, line feed, vertical tab, form feed, carriage
// return) before, between and after the tokens, required only where two words
// would otherwise run together. A class name is a letter or '_' followed by
// letters, digits and '_'. False for any other text.
bool ParseSelectAllQuery(std::u16string_view query, std::string* className);

}  // namespace kelvo_com
