/*
 * Drives the network adapter query against a scripted WMI provider and checks which MAC addresses
 * it yields and which calls it makes to get them. The code under test walks the configurations
 * first, for their IPEnabled flags, then the adapters, each paired with the flag at its own
 * position. GetMacAddress stops at the first adapter that qualifies, while GetMacAddressList goes
 * on to the end and joins the addresses with ";;;". Tests with a single scenario script the
 * fixture's provider before they call Connect; those that run a table of cases build a provider
 * and a connection per case, so that journals and scripted failures do not carry over.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/wmi/connected_fixture.h"
#include "wmi/network_adapter_query.h"

namespace {

using kelvo_test::PlatformStep;
using kelvo_test::WmiObjectData;
using kelvo_test::WmiValue;

using kelvo_test::ConnectedFixture;

constexpr char kAdapters[] = "Win32_NetworkAdapter";
constexpr char kConfigurations[] = "Win32_NetworkAdapterConfiguration";
constexpr char kMacA[] = "02:FC:00:00:00:0A";
constexpr char kMacB[] = "02:FC:00:00:00:0B";
constexpr char kMacC[] = "02:FC:00:00:00:0C";

// One adapter as WMI returns it; an unset property is absent from the object.
struct Adapter {
    // The defaults already pass the Installed and type checks, so a case changes only the property
    // it is about.
    std::optional<WmiValue> installed = WmiValue::Bool(true);
    std::optional<WmiValue> mac;
    std::optional<WmiValue> type = WmiValue::Int32(0);
};

// Gives an installed adapter of type 0; whether it qualifies then rests on the address and on the
// configuration at its position.
Adapter Ethernet(const char* mac) {
    Adapter adapter;
    adapter.mac = WmiValue::Utf8(mac);
    return adapter;
}

class NetworkAdapterQueryTest : public ConnectedFixture {
protected:
    // The order of the flags matters: the flag at index i decides for the adapter at index i.
    void AddConfigurations(const std::vector<bool>& ipEnabled) {
        m_provider.DeclareClass(kConfigurations);
        for (bool enabled : ipEnabled) {
            m_provider.AddObject(kConfigurations).Set("IPEnabled", WmiValue::Bool(enabled));
        }
    }
    // Keeps an absent property apart from a null one: an empty optional leaves the property off
    // the object, while WmiValue::Null() puts it there without a value.
    void AddAdapters(const std::vector<Adapter>& adapters) {
        m_provider.DeclareClass(kAdapters);
        for (const Adapter& adapter : adapters) {
            WmiObjectData& object = m_provider.AddObject(kAdapters);
            if (adapter.installed) object.Set("Installed", *adapter.installed);
            if (adapter.mac) object.Set("MACAddress", *adapter.mac);
            if (adapter.type) object.Set("AdapterTypeID", *adapter.type);
        }
    }

    // Runs one routine on a fresh query object and gives its result.
    int MacAddress(CString& strMac) {
        CNetworkAdapterQuery query(&m_connection);
        return query.GetMacAddress(strMac);
    }
    int MacAddressList(CString& strList) {
        CNetworkAdapterQuery query(&m_connection);
        return query.GetMacAddressList(strList);
    }
    // Both walks go into one journal, so the calls are filtered by class. The count covers the
    // whole test so far and includes the Next that finds no further object.
    int AdapterNextCalls() {
        int n = 0;
        for (const auto& call : m_provider.CallsOf(PlatformStep::Next)) n += call.className == kAdapters ? 1 : 0;
        return n;
    }
};

// Starts from an adapter that qualifies and changes one thing per case. Both routines must agree
// on the outcome, and an adapter that does not qualify is no error: both still return 0,
// GetMacAddress leaves its string alone and the list stays empty.
TEST_F(NetworkAdapterQueryTest, QualificationOfOneAdapter) {
    struct Case {
        const char* name;
        Adapter adapter;
        bool ipEnabled;
        bool qualifies;
    };
    Adapter notInstalled = Ethernet(kMacA);
    notInstalled.installed = WmiValue::Bool(false);
    Adapter installedMissing = Ethernet(kMacA);
    installedMissing.installed.reset();
    Adapter macNull = Ethernet(kMacA);
    macNull.mac = WmiValue::Null();
    Adapter macMissing = Ethernet(kMacA);
    macMissing.mac.reset();
    // Trimming comes before the check for an empty address, so white space alone disqualifies the
    // adapter.
    Adapter macBlank = Ethernet(" \t\r\n ");
    // A type that is null or absent reads as 0 and passes, the opposite of Installed and
    // MACAddress, where a missing value disqualifies.
    Adapter typeNull = Ethernet(kMacA);
    typeNull.type = WmiValue::Null();
    Adapter typeMissing = Ethernet(kMacA);
    typeMissing.type.reset();
    Adapter type256 = Ethernet(kMacA);
    // 256 is 0x100, so its lowest byte is 0 and it passes although the whole value is not 0. The 9
    // below has 9 as its lowest byte and fails.
    type256.type = WmiValue::Int32(256);
    Adapter type9 = Ethernet(kMacA);
    type9.type = WmiValue::Int32(9);
    Adapter padded = Ethernet("  02:FC:00:00:00:0A\r\n");

    const Case cases[] = {
        {"qualifies", Ethernet(kMacA), true, true},
        {"configuration not IP-enabled", Ethernet(kMacA), false, false},
        {"not installed", notInstalled, true, false},
        {"Installed missing", installedMissing, true, false},
        {"MACAddress null", macNull, true, false},
        {"MACAddress missing", macMissing, true, false},
        {"MACAddress trims to nothing", macBlank, true, false},
        {"AdapterTypeID null passes", typeNull, true, true},
        {"AdapterTypeID missing passes", typeMissing, true, true},
        {"AdapterTypeID 256 passes (lowest byte 0)", type256, true, true},
        {"AdapterTypeID 9 fails", type9, true, false},
        {"MACAddress is trimmed", padded, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelvo_test::ScriptedProvider provider;
        // Declared after the provider, so it is destroyed before the provider it was given.
        kelvo_test::ScopedProviderInstall install(provider);
        provider.AddObject(kConfigurations).Set("IPEnabled", WmiValue::Bool(c.ipEnabled));
        WmiObjectData& object = provider.AddObject(kAdapters);
        if (c.adapter.installed) object.Set("Installed", *c.adapter.installed);
        if (c.adapter.mac) object.Set("MACAddress", *c.adapter.mac);
        if (c.adapter.type) object.Set("AdapterTypeID", *c.adapter.type);

        CWmiConnection connection;
        ASSERT_TRUE(connection.Connect());
        CString strMac("untouched");
        CString strList;
        {
            // The query works through the connection, so its scope ends before Disconnect. Both
            // routines run on this one object, which also shows that the first call does not
            // disturb the second.
            CNetworkAdapterQuery query(&connection);
            EXPECT_EQ(0, query.GetMacAddress(strMac));
            EXPECT_EQ(0, query.GetMacAddressList(strList));
        }
        connection.Disconnect();
        EXPECT_STREQ(c.qualifies ? kMacA : "untouched", static_cast<LPCSTR>(strMac));
        EXPECT_STREQ(c.qualifies ? kMacA : "", static_cast<LPCSTR>(strList));
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
    }
}

TEST_F(NetworkAdapterQueryTest, AdaptersPairWithConfigurationsByPosition) {
    // The second configuration is the enabled one, so only the second adapter
    // qualifies, whatever the objects' own identities.
    AddConfigurations({false, true, false});
    AddAdapters({Ethernet(kMacA), Ethernet(kMacB), Ethernet(kMacC)});
    Connect();
    CString strMac;
    EXPECT_EQ(0, MacAddress(strMac));
    EXPECT_STREQ(kMacB, static_cast<LPCSTR>(strMac));
    CString strList;
    EXPECT_EQ(0, MacAddressList(strList));
    EXPECT_STREQ(kMacB, static_cast<LPCSTR>(strList));
}

// Three adapters but one flag: the first pairs with true, while the second and third have no
// configuration at their positions and count as not enabled. Running out of flags is no error, so
// the result stays 0.
TEST_F(NetworkAdapterQueryTest, AdaptersPastTheLastConfigurationNeverQualify) {
    AddConfigurations({true});
    AddAdapters({Ethernet(kMacA), Ethernet(kMacB), Ethernet(kMacC)});
    Connect();
    CString strList;
    EXPECT_EQ(0, MacAddressList(strList));
    EXPECT_STREQ(kMacA, static_cast<LPCSTR>(strList));
}

// Either way no flag is gathered, so even an installed adapter with an address cannot qualify. A
// configuration walk that fails is taken as finished, unlike a refused configuration query, which
// returns -1.
TEST_F(NetworkAdapterQueryTest, WithoutConfigurationsNoAdapterQualifies) {
    struct Case {
        const char* name;
        bool failFirstWalk;
    };
    for (const Case& c : {Case{"no configuration at all", false}, Case{"the first walk fails at once", true}}) {
        SCOPED_TRACE(c.name);
        kelvo_test::ScriptedProvider provider;
        kelvo_test::ScopedProviderInstall install(provider);
        if (c.failFirstWalk) {
            // The flag is true here, so only the failing Next can keep the adapter from
            // qualifying.
            provider.AddObject(kConfigurations).Set("IPEnabled", WmiValue::Bool(true));
            provider.FailNext(kConfigurations, 1, WBEM_E_FAILED);
        } else {
            provider.DeclareClass(kConfigurations);
        }
        // AdapterTypeID is left out on purpose of nothing else: a missing type passes, so the lack
        // of configurations alone decides the result.
        provider.AddObject(kAdapters).Set("Installed", WmiValue::Bool(true)).Set("MACAddress", WmiValue::Utf8(kMacA));

        CWmiConnection connection;
        ASSERT_TRUE(connection.Connect());
        CString strMac("kept");
        {
            CNetworkAdapterQuery query(&connection);
            EXPECT_EQ(0, query.GetMacAddress(strMac)) << "a failing first walk is no error";
        }
        connection.Disconnect();
        EXPECT_STREQ("kept", static_cast<LPCSTR>(strMac));
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
    }
}

TEST_F(NetworkAdapterQueryTest, ThreeQualifyingAdapters) {
    AddConfigurations({true, true, true});
    AddAdapters({Ethernet(kMacA), Ethernet(kMacB), Ethernet(kMacC)});
    Connect();

    CString strMac;
    EXPECT_EQ(0, MacAddress(strMac));
    EXPECT_STREQ(kMacA, static_cast<LPCSTR>(strMac));
    EXPECT_EQ(1, AdapterNextCalls()) << "no adapter is read after the first match";

    CString strList;
    EXPECT_EQ(0, MacAddressList(strList));
    // The separator stands between addresses only; none is left after the last one.
    EXPECT_EQ(std::string(kMacA) + ";;;" + kMacB + ";;;" + kMacC, static_cast<LPCSTR>(strList));
    // The journal still holds the 1 Next of GetMacAddress. The list adds 3 for the adapters and 1
    // that finds the end.
    EXPECT_EQ(1 + 4, AdapterNextCalls()) << "the list walks to the end";
}

// The address is fetched twice from an adapter that qualifies, once for the check and once for the
// output. Reusing the first value or reordering the checks would change this sequence and fail the
// test.
TEST_F(NetworkAdapterQueryTest, ReadsTheThreePropertiesInOrderThenTheAddressAgain) {
    AddConfigurations({true});
    AddAdapters({Ethernet(kMacA)});
    Connect();
    CString strMac;
    MacAddress(strMac);
    std::vector<std::string> adapterGets;
    for (const auto& call : m_provider.CallsOf(PlatformStep::Get)) {
        if (call.className == kAdapters) adapterGets.push_back(call.args.at(0));
    }
    EXPECT_EQ(std::vector<std::string>({"Installed", "MACAddress", "AdapterTypeID", "MACAddress"}), adapterGets);
}

TEST_F(NetworkAdapterQueryTest, BothRoutinesRunTheTwoQueriesWithTheirExactTexts) {
    AddConfigurations({true});
    AddAdapters({Ethernet(kMacA)});
    Connect();
    using Args = std::vector<std::string>;
    // The configurations come first because the flags must be known before an adapter can be
    // judged.
    const std::vector<Args> expected = {
        {"WQL", "select * from Win32_NetworkAdapterConfiguration", "0x20", "null"},
        {"WQL", "select * from Win32_NetworkAdapter", "0x20", "null"},
    };
    for (bool list : {false, true}) {
        SCOPED_TRACE(list ? "GetMacAddressList" : "GetMacAddress");
        // Marks where this routine's calls begin, since the journal keeps growing: 0 for
        // GetMacAddress, then 2 for GetMacAddressList.
        const size_t before = m_provider.CallsOf(PlatformStep::ExecQuery).size();
        CString strOut;
        list ? MacAddressList(strOut) : MacAddress(strOut);
        const auto queries = m_provider.CallsOf(PlatformStep::ExecQuery);
        std::vector<Args> sent;
        for (size_t i = before; i < queries.size(); ++i) sent.push_back(queries[i].args);
        EXPECT_EQ(expected, sent);
    }
}

// The adapter walk fails at its third Next, after two addresses were stored. The list returns -1
// but keeps both, with no separator left at the end. GetMacAddress returns after its first Next
// and so does not meet the failure.
TEST_F(NetworkAdapterQueryTest, TheWalkFailingAfterTwoAddressesKeepsThem) {
    AddConfigurations({true, true, true});
    AddAdapters({Ethernet(kMacA), Ethernet(kMacB), Ethernet(kMacC)});
    m_provider.FailNext(kAdapters, 3, WBEM_E_FAILED);
    Connect();
    CString strList;
    EXPECT_EQ(-1, MacAddressList(strList));
    EXPECT_EQ(std::string(kMacA) + ";;;" + kMacB, static_cast<LPCSTR>(strList));
    CString strMac("kept");
    EXPECT_EQ(0, MacAddress(strMac)) << "the first address comes before the failure";
    EXPECT_STREQ(kMacA, static_cast<LPCSTR>(strMac));
}

// The routine does not clear the caller's string, and it puts no separator between the old text
// and the first address. Semicolons at the very end are stripped afterwards, whoever wrote them.
TEST_F(NetworkAdapterQueryTest, TheListIsAppendedToWhatTheStringHolds) {
    struct Case {
        const char* before;
        bool oneAdapter;
        std::string after;
    };
    // With no address added, the caller's own semicolons are at the end and go, so "x;;;;;"
    // becomes "x". With one added, the semicolon of "x;" is no longer last and stays in front of
    // the address.
    const Case cases[] = {
        {"x;", false, "x"},
        {"x;;;;;", false, "x"},
        {"x", true, std::string("x") + kMacA},
        {"x;", true, std::string("x;") + kMacA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        kelvo_test::ScriptedProvider provider;
        kelvo_test::ScopedProviderInstall install(provider);
        provider.AddObject(kConfigurations).Set("IPEnabled", WmiValue::Bool(true));
        provider.AddObject(kAdapters)
            .Set("Installed", WmiValue::Bool(true))
            .Set("MACAddress", c.oneAdapter ? WmiValue::Utf8(kMacA) : WmiValue::Null());
        CWmiConnection connection;
        ASSERT_TRUE(connection.Connect());
        CString strList(c.before);
        {
            CNetworkAdapterQuery query(&connection);
            query.GetMacAddressList(strList);
        }
        connection.Disconnect();
        EXPECT_EQ(c.after, static_cast<LPCSTR>(strList));
    }
}

// A refusal of either query makes both routines return -1. The semicolon in "kept;" is there to
// show that the stripping of trailing semicolons is not reached on this path.
TEST_F(NetworkAdapterQueryTest, ARefusedQueryLeavesTheStringUntouched) {
    for (const char* refused : {kConfigurations, kAdapters}) {
        SCOPED_TRACE(refused);
        kelvo_test::ScriptedProvider provider;
        kelvo_test::ScopedProviderInstall install(provider);
        provider.AddObject(kConfigurations).Set("IPEnabled", WmiValue::Bool(true));
        provider.AddObject(kAdapters).Set("Installed", WmiValue::Bool(true)).Set("MACAddress", WmiValue::Utf8(kMacA));
        provider.FailExecQuery(refused, WBEM_E_ACCESS_DENIED);
        CWmiConnection connection;
        ASSERT_TRUE(connection.Connect());
        CString strMac("kept;");
        CString strList("kept;");
        {
            CNetworkAdapterQuery query(&connection);
            EXPECT_EQ(-1, query.GetMacAddress(strMac));
            EXPECT_EQ(-1, query.GetMacAddressList(strList));
        }
        connection.Disconnect();
        EXPECT_STREQ("kept;", static_cast<LPCSTR>(strMac));
        EXPECT_STREQ("kept;", static_cast<LPCSTR>(strList));
        // When the adapter query is the refused one, the configurations were already walked, so
        // whatever that walk obtained must have been released.
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
    }
}

TEST_F(NetworkAdapterQueryTest, RecordsStayEmptyAndResetValuesEmptiesTheTexts) {
    Connect();
    CNetworkAdapterQuery query(&m_connection);
    EXPECT_EQ(0, query.m_records.GetSize());
    // Setting index 2 grows the empty array to three elements, so ResetValues has to remove the
    // two filler elements as well as the text.
    query.m_strValues.SetAtGrow(2, "stale");
    EXPECT_TRUE(query.ResetValues());
    EXPECT_EQ(0, query.m_strValues.GetSize());
    EXPECT_EQ(0, query.Reserved());
}

}  // namespace
