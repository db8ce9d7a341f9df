// The processor and disk-drive queries are twins: every case runs on both.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/wmi/connected_fixture.h"
#include "wmi/disk_drive_query.h"
#include "wmi/processor_query.h"

namespace {

using kelvo_test::PlatformStep;
using kelvo_test::WmiObjectData;
using kelvo_test::WmiValue;

using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;

// Holds what differs between the two queries, so that one test body can drive both: the class to
// script, the one property read from it, the WQL text expected, and a call that hides the
// differing method names.
struct Twin {
    const char* className;
    const char* property;
    const char* query;
    std::function<int(CWmiConnection&, CString&)> run;
};

const Twin kTwins[] = {
    {"Win32_Processor", "ProcessorId", "select * from Win32_Processor",
     [](CWmiConnection& c, CString& s) {
         CProcessorQuery query(&c);
         return query.GetProcessorID(s);
     }},
    {"Win32_DiskDrive", "PNPDeviceID", "select * from Win32_DiskDrive",
     [](CWmiConnection& c, CString& s) {
         CDiskDriveQuery query(&c);
         return query.GetDiskDriveID(s);
     }},
};

struct Case {
    const char* name;
    std::vector<WmiValue> values;  // one object per value
    int failNext;                  // the Next that fails, 0 for none
    // True makes ExecQuery itself fail, so the walk never starts and no object is reached.
    bool refused;
    int result;
    const char* output;  // the string starts as "before"
};

// Each object's value replaces the one before it, so the output is that of the last object read. A
// null value counts as read and empties the string, while a walk without objects, or one that
// fails before the first, leaves "before". A later failure returns -1 but keeps what was stored:
// with failNext 2 the first object gives "first", then the second Next fails.
TEST(IdentifierQueriesTest, TheLastObjectsValueStays) {
    const Case cases[] = {
        {"two objects: the second wins", {WmiValue::Utf8("first"), WmiValue::Utf8("second")}, 0, false, 0, "second"},
        {"the last value null", {WmiValue::Utf8("first"), WmiValue::Null()}, 0, false, 0, ""},
        {"no object", {}, 0, false, 0, "before"},
        {"walk fails after the first", {WmiValue::Utf8("first"), WmiValue::Utf8("second")}, 2, false, -1, "first"},
        {"walk fails at once", {WmiValue::Utf8("first")}, 1, false, -1, "before"},
        {"query refused", {WmiValue::Utf8("first")}, 0, true, -1, "before"},
        {"value trimmed", {WmiValue::Utf8(" \tBFEBFBFF000906E9\t ")}, 0, false, 0, "BFEBFBFF000906E9"},
    };
    for (const Twin& twin : kTwins) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(twin.className) + ": " + c.name);
            ScriptedProvider provider;
            // Declared on its own because the "no object" case adds nothing that would name the
            // class to the provider.
            provider.DeclareClass(twin.className);
            for (const WmiValue& value : c.values) provider.AddObject(twin.className).Set(twin.property, value);
            if (c.failNext != 0) provider.FailNext(twin.className, c.failNext, WBEM_E_FAILED);
            if (c.refused) provider.FailExecQuery(twin.className, WBEM_E_ACCESS_DENIED);
            ScopedProviderInstall install(provider);

            CWmiConnection connection;
            ASSERT_TRUE(connection.Connect());
            CString strValue("before");
            EXPECT_EQ(c.result, twin.run(connection, strValue));
            connection.Disconnect();
            EXPECT_STREQ(c.output, static_cast<LPCSTR>(strValue));

            // One query is sent even when it is refused, so a refusal is not retried. Argument 1
            // is the query text; argument 0 is the query language.
            const auto exec = provider.CallsOf(PlatformStep::ExecQuery);
            ASSERT_EQ(1u, exec.size());
            EXPECT_EQ(twin.query, exec[0].args.at(1));
            EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
        }
    }
}

// Three objects with one Get each: the walk does not stop at the first value, and no other
// property is asked for.
TEST(IdentifierQueriesTest, ReadsOnlyItsOwnPropertyOnEveryObject) {
    for (const Twin& twin : kTwins) {
        SCOPED_TRACE(twin.className);
        ScriptedProvider provider;
        for (int i = 0; i < 3; ++i) provider.AddObject(twin.className).Set(twin.property, WmiValue::Utf8("v"));
        ScopedProviderInstall install(provider);
        CWmiConnection connection;
        ASSERT_TRUE(connection.Connect());
        CString strValue;
        twin.run(connection, strValue);
        connection.Disconnect();
        const auto gets = provider.CallsOf(PlatformStep::Get);
        ASSERT_EQ(3u, gets.size());
        for (const auto& get : gets) EXPECT_EQ(twin.property, get.args.at(0));
    }
}

}  // namespace
