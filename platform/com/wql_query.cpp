/*
 * Splits a query into tokens and accepts it only when five reads in a row fit: select, *, from, a
 * class name, and the empty token that marks the end. The tokens are views into the caller's text,
 * which must outlive the parse. A rejected query leaves *className as it was.
 */
#include "platform/com/wql_query.h"

#include "platform/ascii_text.h"
#include "platform/com/utf_text.h"

namespace kelvo_com {

namespace {

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsNameStart(char16_t c) { return IsLetter(c) || c == u'_'; }
bool IsNamePart(char16_t c) { return IsNameStart(c) || IsDigit(c); }

// Reads the text token by token: a word, '*', or one other character.
class CWqlReader {
public:
    explicit CWqlReader(std::u16string_view text) : m_text(text) {}

    std::u16string_view NextToken() {
        while (m_pos < m_text.size() && IsAsciiBlank(m_text[m_pos])) ++m_pos;
        const size_t start = m_pos;
        if (m_pos >= m_text.size()) return std::u16string_view();
        // Tests for a name part, not a name start, so "9abc" comes out as one token and then fails
        // the IsNameStart check in ParseSelectAllQuery.
        if (IsNamePart(m_text[m_pos])) {
            while (m_pos < m_text.size() && IsNamePart(m_text[m_pos])) ++m_pos;
        } else {
            ++m_pos;
        }
        return m_text.substr(start, m_pos - start);
    }

private:
    std::u16string_view m_text;
    size_t m_pos = 0;
};

}  // namespace

bool ParseSelectAllQuery(std::u16string_view query, std::string* className) {
    CWqlReader reader(query);
    if (!EqualsIgnoringAsciiCase(reader.NextToken(), u"select")) return false;
    if (reader.NextToken() != u"*") return false;
    if (!EqualsIgnoringAsciiCase(reader.NextToken(), u"from")) return false;
    const std::u16string_view name = reader.NextToken();
    if (name.empty() || !IsNameStart(name[0])) return false;
    // Rejects leftovers: "select * from a.b" yields the name "a" and then ".".
    if (!reader.NextToken().empty()) return false;
    *className = Utf16ToUtf8(name);
    return true;
}

}  // namespace kelvo_com
