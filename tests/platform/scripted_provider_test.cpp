// The scripted provider itself: its answers hit exactly the calls they name,
// and its checks catch what is left held.
#include <gtest/gtest.h>

#include "tests/platform/stand_in_fixture.h"

namespace kelvo_test {
namespace {

// Checks the scripted provider by running WMI queries against it and comparing what comes back,
// call by call, with the failures scripted beforehand. The fixture fills one class with the
// adapters a, b and c, declares a second class with no objects, and connects. Walk then turns a
// query into a list of steps that a test can compare whole. The last tests look at the provider's
// own bookkeeping of references, strings and journal entries. The services pointer must be
// released before the base TearDown, which expects nothing held.
class ScriptedProviderTest : public StandInTest {
protected:
    // The base comes first because it initialises COM, which Connect needs. This connection also
    // takes the first locator and services objects, which matters to the numbers in the journal
    // test.
    void SetUp() override {
        StandInTest::SetUp();
        for (const char* name : {"a", "b", "c"}) {
            provider.AddObject("Win32_NetworkAdapter").Set("Name", WmiValue::Utf8(name));
        }
        // Declared but empty, so a query of it succeeds and ends at once, where an unknown class
        // is refused.
        provider.DeclareClass("Win32_NetworkAdapterConfiguration");
        ASSERT_EQ(S_OK, Connect(&services));
    }
    void TearDown() override {
        services.Reset();
        StandInTest::TearDown();
    }

    // The results of Next, one call at a time, until it fails or ends: the
    // name of each object, "end", or the failure code.
    std::vector<std::string> Walk(const char16_t* query) {
        std::vector<std::string> steps;
        ComPtr<IEnumWbemClassObject> enumerator;
        const HRESULT hr = Query(services.Get(), query, &enumerator);
        if (FAILED(hr)) return {HresultText(hr)};
        for (;;) {
            // Declared inside the loop, so each object is released before the next one is asked
            // for.
            ComPtr<IWbemClassObject> object;
            ULONG returned = 0;
            const HRESULT next = enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned);
            if (FAILED(next)) {
                steps.push_back(HresultText(next));
                return steps;
            }
            // The end is not a failure code, so FAILED lets it through and the count of returned
            // objects has to show it.
            if (returned == 0) {
                steps.push_back("end");
                return steps;
            }
            ScopedVariant name;
            const HRESULT got = object->Get(u"Name", 0, name.Receive(), nullptr, nullptr);
            // A failed Get is noted and the walk goes on, unlike a failed Next. The variant is
            // read only after S_OK.
            steps.push_back(got == S_OK ? Utf8Of(name.Get().bstrVal) : HresultText(got));
        }
    }

    ComPtr<IWbemServices> services;
};

const char16_t kAdapters[] = u"select * from Win32_NetworkAdapter";
const char16_t kConfigurations[] = u"select * from Win32_NetworkAdapterConfiguration";

TEST_F(ScriptedProviderTest, ClassesAnswerInAnyCaseAndUnknownOnesAreRefused) {
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "end"}), Walk(u"select * from WIN32_NETWORKADAPTER"));
    EXPECT_EQ((std::vector<std::string>{"end"}), Walk(kConfigurations));
    EXPECT_EQ((std::vector<std::string>{HresultText(WBEM_E_INVALID_CLASS)}), Walk(u"select * from Win32_DiskDrive"));
}

TEST_F(ScriptedProviderTest, QueryFailuresHitTheirClassOrTheirTurn) {
    provider.FailExecQuery("win32_networkadapterconfiguration", WBEM_E_FAILED);
    // The number counts queries of any class, refused ones included: the configurations are 1, the
    // adapters 2, 3 and 4, so only the second adapter walk fails.
    provider.FailExecQueryNumber(3, WBEM_E_ACCESS_DENIED);
    EXPECT_EQ((std::vector<std::string>{HresultText(WBEM_E_FAILED)}), Walk(kConfigurations));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "end"}), Walk(kAdapters));
    EXPECT_EQ((std::vector<std::string>{HresultText(WBEM_E_ACCESS_DENIED)}), Walk(kAdapters));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "end"}), Walk(kAdapters));
}

TEST_F(ScriptedProviderTest, NextAndGetFailuresHitTheCallsTheyName) {
    // Next calls count from 1 but objects from 0. The first Next gives a, the second gives b,
    // whose Get fails at index 1, and the third fails itself.
    provider.FailNext("Win32_NetworkAdapter", 3, WBEM_E_FAILED);
    provider.FailGet("Win32_NetworkAdapter", "name", WBEM_E_NOT_FOUND).AtIndex(1);
    // Each query of the class meets the same failures.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ((std::vector<std::string>{"a", HresultText(WBEM_E_NOT_FOUND), HresultText(WBEM_E_FAILED)}),
                  Walk(kAdapters));
    }
}

TEST_F(ScriptedProviderTest, TheFirstMatchingAnswerWins) {
    // The Get for a matches no answer. The one for b is the second Get and takes WBEM_E_FAILED.
    // The one for c, at index 2, matches the first and the third answer, and the one added earlier
    // wins.
    provider.Answer(PlatformStep::Get, WBEM_E_INVALID_PARAMETER).OfClass("Win32_NetworkAdapter").AtIndex(2);
    provider.Answer(PlatformStep::Get, WBEM_E_FAILED).OnOccurrence(2);
    provider.Answer(PlatformStep::Get, WBEM_E_NOT_FOUND).AtIndex(2);
    EXPECT_EQ((std::vector<std::string>{"a", HresultText(WBEM_E_FAILED), HresultText(WBEM_E_INVALID_PARAMETER), "end"}),
              Walk(kAdapters));
}

TEST_F(ScriptedProviderTest, TheChecksCatchAnythingStillHeld) {
    ComPtr<IEnumWbemClassObject> enumerator;
    ASSERT_EQ(S_OK, Query(services.Get(), kAdapters, &enumerator));
    ::testing::AssertionResult held = provider.ReferencesBalanced();
    // Both the enumerator and the services object are held here; the message is searched for the
    // enumerator alone.
    EXPECT_FALSE(held);
    EXPECT_NE(std::string::npos, std::string(held.message()).find("IEnumWbemClassObject#1 is off by 1"))
        << held.message();
    enumerator.Reset();
    services.Reset();
    EXPECT_TRUE(provider.ReferencesBalanced());

    // A BSTR has no reference count, so ReferencesBalanced ignores it and only NothingHeld reports
    // it.
    BSTR leaked = SysAllocString(u"leak");
    EXPECT_TRUE(provider.ReferencesBalanced());
    EXPECT_FALSE(provider.NothingHeld());
    SysFreeString(leaked);
    EXPECT_TRUE(provider.NothingHeld());
}

TEST_F(ScriptedProviderTest, TheJournalTellsCallsAndReferencesInOneOrder) {
    // Released before the record is cleared, or the release of the first services object would end
    // up in it.
    services.Reset();
    provider.ClearRecord();
    EXPECT_TRUE(provider.Calls().empty());
    EXPECT_TRUE(provider.References().empty());
    provider.FailGet("Win32_NetworkAdapter", "Name", WBEM_E_NOT_FOUND).AtIndex(0);
    ASSERT_EQ(S_OK, Connect(&services));
    ComPtr<IEnumWbemClassObject> enumerator;
    ASSERT_EQ(S_OK, Query(services.Get(), kAdapters, &enumerator));
    ComPtr<IWbemClassObject> object;
    ULONG returned = 0;
    ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    ScopedVariant name;
    // The result is dropped because the call is scripted to fail; what counts is the code shown
    // after the arrow in the journal.
    object->Get(u"Name", 0, name.Receive(), nullptr, nullptr);
    // Reset by hand to fix the order of the last three releases, which the journal lists one by
    // one.
    object.Reset();
    enumerator.Reset();
    services.Reset();
    // Locator and services are #2 because SetUp took #1 and clearing the record does not restart
    // the numbers. The locator goes down to 0 before the query since Connect holds it only in a
    // local pointer. The -1 in Next is WBEM_INFINITE, and 0x20 in ExecQuery is
    // WBEM_FLAG_FORWARD_ONLY.
    const std::vector<std::string> expected = {
        "CoCreateInstance({4590F811-1D3A-11D0-891F-00AA004B2E24}, null, 0x1, {DC12A687-737F-11CF-884D-00AA004B2E24})",
        "IWbemLocator#2 +1 = 1",
        "ConnectServer(\\\\.\\root\\cimv2, null, null, null, 0x0, null, null)",
        "IWbemServices#2 +1 = 1",
        "IWbemLocator#2 -1 = 0",
        "ExecQuery(WQL, select * from Win32_NetworkAdapter, 0x20, null) on Win32_NetworkAdapter",
        "IEnumWbemClassObject#1 +1 = 1",
        "Next(-1, 1) on Win32_NetworkAdapter #1",
        "IWbemClassObject#1 +1 = 1",
        "Get(Name, 0x0) on Win32_NetworkAdapter #0 -> 0x80041002",
        "IWbemClassObject#1 -1 = 0",
        "IEnumWbemClassObject#1 -1 = 0",
        "IWbemServices#2 -1 = 0",
    };
    EXPECT_EQ(expected, provider.Journal());
}

}  // namespace
}  // namespace kelvo_test
