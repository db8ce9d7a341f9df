// ExecQuery runs WQL of the form "select * from <class>" and refuses the rest
// with the code the real service gives.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/platform/stand_in_fixture.h"

namespace kelvo_test {
namespace {

// Runs query texts through ExecQuery and checks the code, the class name the provider was asked
// for and, on success, that an object can be read. Each QueryCase goes through one parameterized
// test, which connects, passes language and text as BSTRs and then looks at the calls the provider
// recorded. A refused query is recorded too: with an empty class name when the text is malformed,
// and with the parsed name when only the class or the language is wrong. Two plain tests cover
// null arguments and a zero inside the text.
struct QueryCase {
    const char16_t* language;
    const char16_t* query;
    HRESULT expected;
    const char* className;  // as the provider is asked for it
};

// Named by its texts: printed byte by byte, the case's padding would be read
// unset.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << AsciiOf(c.language) << " \"" << AsciiOf(c.query) << '"'; }

class WqlQueryTest : public StandInTest, public ::testing::WithParamInterface<QueryCase> {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        // Each class gets one object, because the success path of the test expects Next to return
        // one. Win32_Processor is left out on purpose of this setup, so that a well-formed query
        // for it gives WBEM_E_INVALID_CLASS.
        provider.AddObject("Win32_NetworkAdapter").Set("Name", WmiValue::Utf8("eth0"));
        provider.AddObject("__Namespace").Set("Name", WmiValue::Utf8("cimv2"));
    }
};

TEST_P(WqlQueryTest, GivesTheCodeOfItsCase) {
    const QueryCase& c = GetParam();
    ComPtr<IWbemServices> services;
    ASSERT_EQ(S_OK, Connect(&services));
    // A non-null start value, so that the nullptr check after a failure proves that ExecQuery
    // cleared it.
    IEnumWbemClassObject* enumerator = reinterpret_cast<IEnumWbemClassObject*>(this);
    ScopedBstr language(SysAllocString(c.language));
    ScopedBstr query(SysAllocString(c.query));
    const HRESULT hr = services->ExecQuery(language.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY, nullptr, &enumerator);
    EXPECT_EQ(HresultText(c.expected), HresultText(hr));
    const auto calls = provider.CallsOf(PlatformStep::ExecQuery);
    // One call is expected for failing cases as well, so the provider has to be asked before
    // ExecQuery returns any of the errors in the tables.
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(c.className, calls[0].className);
    if (FAILED(hr)) {
        EXPECT_EQ(nullptr, enumerator);
        return;
    }
    ASSERT_NE(nullptr, enumerator);
    ComPtr<IWbemClassObject> object;
    ULONG returned = 0;
    EXPECT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    EXPECT_EQ(1u, returned);
    // The enumerator is a raw pointer and is released by hand; the object read from it has its own
    // reference and goes with its ComPtr.
    enumerator->Release();
}

// Keywords and the language match in any letter case, and spaces, tabs, line breaks, \v and \f all
// separate words. The star needs no space around it. The class name reaches the provider as
// written: win32_networkadapter is recorded in lower case and still finds the object.
INSTANTIATE_TEST_SUITE_P(
    ValidForms, WqlQueryTest,
    ::testing::Values(
        QueryCase{u"WQL", u"select * from Win32_NetworkAdapter", S_OK, "Win32_NetworkAdapter"},
        QueryCase{u"WQL", u"SELECT * FROM Win32_NetworkAdapter", S_OK, "Win32_NetworkAdapter"},
        QueryCase{u"WQL", u"SeLeCt * FrOm win32_networkadapter", S_OK, "win32_networkadapter"},
        QueryCase{u"WQL", u" \t\r\n select\t*\nfrom\r\n\v\fWin32_NetworkAdapter \n", S_OK, "Win32_NetworkAdapter"},
        QueryCase{u"WQL", u"select*from Win32_NetworkAdapter", S_OK, "Win32_NetworkAdapter"},
        QueryCase{u"wql", u"select * from Win32_NetworkAdapter", S_OK, "Win32_NetworkAdapter"},
        QueryCase{u"Wql", u"select * from Win32_NetworkAdapter", S_OK, "Win32_NetworkAdapter"}));

// Every text here fails before a class name is taken from it, hence the empty names. In
// "select*fromWin32_NetworkAdapter" the keyword runs into the class name, so there is no separate
// from. A class name may not start with a digit or contain a hyphen, and U+00A0 does not count as
// a space. A where clause and a property list are refused too, although WQL has both.
INSTANTIATE_TEST_SUITE_P(
    MalformedTexts, WqlQueryTest,
    ::testing::Values(QueryCase{u"WQL", u"", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"   ", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select *", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select * from", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select * Win32_NetworkAdapter", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"selec * from Win32_NetworkAdapter", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select ** from Win32_NetworkAdapter", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select*fromWin32_NetworkAdapter", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select * from Win32_NetworkAdapter;", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select * from Win32_NetworkAdapter x", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select * from Win32_NetworkAdapter where Index = 1",
                                WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select Name from Win32_NetworkAdapter", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select * from 1Adapter", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select * from Win32-NetworkAdapter", WBEM_E_INVALID_QUERY, ""},
                      QueryCase{u"WQL", u"select\u00A0* from Win32_NetworkAdapter", WBEM_E_INVALID_QUERY, ""}));

// These texts are all well formed, so the class name is recorded each time and the code depends on
// the class or the language alone. "WQL " with its trailing space is not trimmed to a match.
INSTANTIATE_TEST_SUITE_P(
    ClassesAndLanguages, WqlQueryTest,
    ::testing::Values(QueryCase{u"WQL", u"select * from Win32_Processor", WBEM_E_INVALID_CLASS, "Win32_Processor"},
                      QueryCase{u"WQL", u"select * from __Namespace", WBEM_S_NO_ERROR, "__Namespace"},
                      QueryCase{u"SQL", u"select * from Win32_NetworkAdapter", WBEM_E_INVALID_QUERY_TYPE,
                                "Win32_NetworkAdapter"},
                      QueryCase{u"WQL ", u"select * from Win32_NetworkAdapter", WBEM_E_INVALID_QUERY_TYPE,
                                "Win32_NetworkAdapter"},
                      QueryCase{u"", u"select * from Win32_NetworkAdapter", WBEM_E_INVALID_QUERY_TYPE,
                                "Win32_NetworkAdapter"}));

using ExecQueryTest = StandInTest;

TEST_F(ExecQueryTest, RefusesNullArguments) {
    // With the class declared, the query itself is valid, which leaves the null argument as the
    // only cause for a refusal.
    provider.DeclareClass("Win32_Processor");
    ComPtr<IWbemServices> services;
    ASSERT_EQ(S_OK, Connect(&services));
    ScopedBstr language(SysAllocString(u"WQL"));
    ScopedBstr query(SysAllocString(u"select * from Win32_Processor"));
    IEnumWbemClassObject* enumerator = nullptr;
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER, services->ExecQuery(nullptr, query.Get(), 0, nullptr, &enumerator));
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER, services->ExecQuery(language.Get(), nullptr, 0, nullptr, &enumerator));
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER, services->ExecQuery(language.Get(), query.Get(), 0, nullptr, nullptr));
    EXPECT_EQ(nullptr, enumerator);
}

// The text is read by its BSTR length, as the service receives it, so a zero
// inside it is part of the text.
TEST_F(ExecQueryTest, AZeroInsideTheTextIsNoEnd) {
    // The part before the zero is a valid query for a declared class. If the text were cut there,
    // the call would succeed and the test would notice.
    provider.DeclareClass("Win32_Processor");
    ComPtr<IWbemServices> services;
    ASSERT_EQ(S_OK, Connect(&services));
    const OLECHAR text[] = u"select * from Win32_Processor\0 where";
    ScopedBstr language(SysAllocString(u"WQL"));
    // SysAllocString would stop at the zero and keep 29 characters. The explicit length keeps all
    // 36: the array has 37 elements, less the terminator that the literal adds.
    ScopedBstr query(SysAllocStringLen(text, sizeof text / sizeof text[0] - 1));
    IEnumWbemClassObject* enumerator = nullptr;
    EXPECT_EQ(WBEM_E_INVALID_QUERY, services->ExecQuery(language.Get(), query.Get(), 0, nullptr, &enumerator));
}

}  // namespace
}  // namespace kelvo_test
