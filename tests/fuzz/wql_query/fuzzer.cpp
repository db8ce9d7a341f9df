// The WQL parser on any text. The input is the query's UTF-16 units, two
// bytes each, low byte first (an odd last byte is left out). Properties:
// - the parser accepts exactly the texts that a second reading, done the
//   other way (by characters from both ends, not by tokens), accepts, and
//   gives the same class name;
// - a query it accepts is accepted again, with the same name in the other
//   letter case, when every ASCII letter's case is changed;
// - the name it gives, written into the plain query, reads back as itself.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/com/wql_query.h"
#include "tests/fuzz/fuzz_property.h"

namespace {

using kelvo_fuzz::RequireProperty;

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}
bool IsNameStart(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool IsNamePart(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9'); }
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
char16_t OtherCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    return c;
}

// "select", blanks, "*", blanks, "from", at least one blank, a name, blanks;
// blanks around it all. The name as written, or nothing.
std::optional<std::u16string> ReadOtherWay(const std::u16string& text) {
    size_t first = 0;
    size_t end = text.size();
    while (first < end && IsBlank(text[first])) ++first;
    while (end > first && IsBlank(text[end - 1])) --end;
    size_t pos = first;
    auto keyword = [&](const char16_t* pszWord) {
        for (const char16_t* p = pszWord; *p != 0; ++p, ++pos) {
            if (pos >= end || Lower(text[pos]) != *p) return false;
        }
        return true;
    };
    auto blanks = [&] {
        const size_t start = pos;
        while (pos < end && IsBlank(text[pos])) ++pos;
        return pos - start;
    };
    if (!keyword(u"select")) return std::nullopt;
    if (pos < end && IsNamePart(text[pos])) return std::nullopt;  // "selected"
    blanks();
    if (pos >= end || text[pos] != u'*') return std::nullopt;
    ++pos;
    blanks();
    if (!keyword(u"from")) return std::nullopt;
    if (blanks() == 0) return std::nullopt;
    // The name runs to the end of the trimmed text.
    if (pos >= end || !IsNameStart(text[pos])) return std::nullopt;
    for (size_t i = pos; i < end; ++i) {
        if (!IsNamePart(text[i])) return std::nullopt;
    }
    return text.substr(pos, end - pos);
}

std::string Ascii(const std::u16string& text) { return std::string(text.begin(), text.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    std::u16string query;
    for (size_t i = 0; i + 1 < nSize; i += 2) {
        query.push_back(static_cast<char16_t>(pData[i] | (pData[i + 1] << 8)));
    }

    std::string className;
    const bool bAccepted = kelvo_com::ParseSelectAllQuery(query, &className);
    const std::optional<std::u16string> expected = ReadOtherWay(query);
    RequireProperty(bAccepted == expected.has_value(), "accepted exactly when the other reading accepts");
    if (!bAccepted) return 0;
    RequireProperty(className == Ascii(*expected), "the class name as the other reading finds it");

    std::u16string swapped = query;
    for (char16_t& c : swapped) c = OtherCase(c);
    std::string swappedName;
    RequireProperty(kelvo_com::ParseSelectAllQuery(swapped, &swappedName), "keywords in any letter case");
    std::u16string expectedSwapped = *expected;
    for (char16_t& c : expectedSwapped) c = OtherCase(c);
    RequireProperty(swappedName == Ascii(expectedSwapped), "the name keeps the case it is written in");

    std::string again;
    const std::u16string plain = u"select * from " + *expected;
    RequireProperty(kelvo_com::ParseSelectAllQuery(plain, &again) && again == className,
                    "the name reads back from the plain query");
    return 0;
}
