// A host's own class named CString, in the file that includes kelvo.h, with
// members of the very names and arguments Kelvo's string class has
// (TrimLeft, TrimRight, TrimRight(const char*), operator+=). It is defined
// in the program, so the program exports it to the shared libraries it
// links; Kelvo's calls must still reach Kelvo's own class.
//
// The members only count their calls on a global and keep their text in a
// member the host's class alone has, so a call that reached one of them
// from Kelvo would show in the count (and leave Kelvo's string as it was).
#include "tests/hosts/host_own_cstring.h"

#include <kelvo.h>

#include <string>

namespace {

int g_nCalls = 0;

}  // namespace

class CString {
public:
    void TrimLeft();
    void TrimRight();
    void TrimRight(const char* pszTargets);
    const CString& operator+=(const char* psz);

    std::string m_text;
};

void CString::TrimLeft() {
    ++g_nCalls;
}

void CString::TrimRight() {
    ++g_nCalls;
}

void CString::TrimRight(const char* /*pszTargets*/) {
    ++g_nCalls;
}

const CString& CString::operator+=(const char* /*psz*/) {
    ++g_nCalls;
    return *this;
}

namespace host {

int OwnStringCalls() { return g_nCalls; }

int UseOwnString() {
    const int nBefore = g_nCalls;
    CString str;
    str += "x;;;";
    str.TrimRight(";");
    str.TrimLeft();
    str.TrimRight();
    return g_nCalls - nBefore;
}

std::string MacListIntoOwnString() {
    KELVO_SIZE cbList = 0;
    if (GetMacIDBuf(nullptr, &cbList) != KELVO_E_BUFFER_TOO_SMALL) return "(no size)";
    std::string list(cbList, '\0');
    if (GetMacIDBuf(&list[0], &cbList) != KELVO_OK) return "(no text)";
    list.resize(cbList);
    CString own;
    own.m_text = list;
    return own.m_text;
}

}  // namespace host
