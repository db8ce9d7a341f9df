/*
 * Drives CWmiQuery against a scripted provider over the connection that ConnectedFixture opens.
 * Objects, classes and failures of Next are registered before Connect(); a query then runs, and
 * the checks look at its results, the provider's journal of calls and the number of live COM
 * objects. The first tests follow the walk itself: ExecQuery, NextObject until its count is zero
 * or the call fails, then ReleaseObjects. The later ones keep a single object current and read its
 * properties through the string, byte and bool readers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wmi/connected_fixture.h"
#include "wmi/wmi_query.h"

namespace {

using kelvo_test::PlatformStep;
using kelvo_test::WmiObjectData;
using kelvo_test::WmiValue;

using kelvo_test::ConnectedFixture;
using Args = std::vector<std::string>;

constexpr char kClass[] = "Win32_Processor";
constexpr char kQuery[] = "select * from Win32_Processor";
// While connected, the locator and the services object are alive; every
// object of a query is gone once it is released.
constexpr long kConnectionObjects = 2;

class WmiQueryTest : public ConnectedFixture {};

TEST_F(WmiQueryTest, ExecQueryRunsForwardOnlyWqlAndTheWalkReleasesEveryObjectOnce) {
    // The ids P0, P1 and P2 differ, so a skipped, repeated or reordered object shows in the
    // comparison below.
    for (int i = 0; i < 3; ++i) m_provider.AddObject(kClass).Set("ProcessorId", WmiValue::Utf8("P" + std::to_string(i)));
    Connect();
    CWmiQuery query(&m_connection);
    EXPECT_EQ(nullptr, query.m_pEnum);
    EXPECT_EQ(nullptr, query.m_pObject);

    ASSERT_TRUE(query.ExecQuery(kQuery));
    const auto exec = m_provider.CallsOf(PlatformStep::ExecQuery);
    ASSERT_EQ(1u, exec.size());
    // The flags argument 0x20 is the forward-only request that the test's name speaks of.
    EXPECT_EQ(Args({"WQL", kQuery, "0x20", "null"}), exec[0].args);
    EXPECT_NE(nullptr, query.m_pEnum);
    EXPECT_EQ(nullptr, query.m_pObject);

    std::vector<std::string> seen;
    // Starting at 1 means the zero checked after the loop can only have been written by
    // NextObject.
    ULONG nReturned = 1;
    // The return value and the count say different things: at the end the call still succeeds and
    // only the count is 0. Three objects thus take four calls, the last one with nothing to read.
    while (query.NextObject(&nReturned) && nReturned != 0) {
        EXPECT_NE(nullptr, query.m_pObject);
        seen.push_back(static_cast<LPCSTR>(query.GetStringProperty("ProcessorId")));
    }
    EXPECT_EQ(0u, nReturned);
    EXPECT_EQ(nullptr, query.m_pObject) << "nothing is current at the end";
    EXPECT_EQ(std::vector<std::string>({"P0", "P1", "P2"}), seen);
    // Each Next waits without a time limit (-1) and asks for one object, the call that meets the
    // end included.
    for (const auto& next : m_provider.CallsOf(PlatformStep::Next)) EXPECT_EQ(Args({"-1", "1"}), next.args);

    query.ReleaseObjects();
    EXPECT_EQ(nullptr, query.m_pEnum);
    // A higher count would mean a leaked reference, a lower one a release too many that hit the
    // connection's own objects.
    EXPECT_EQ(kConnectionObjects, kelvo_com::LiveObjectCount()) << m_provider.JournalText();
}

TEST_F(WmiQueryTest, AnEarlyEndReleasesTheCurrentObjectAndTheEnumerator) {
    m_provider.AddObject(kClass);
    m_provider.AddObject(kClass);
    Connect();
    CWmiQuery query(&m_connection);
    ASSERT_TRUE(query.ExecQuery(kQuery));
    ULONG nReturned = 1;
    // One of two objects is fetched, so the release below happens with an object current and the
    // enumerator short of its end.
    ASSERT_TRUE(query.NextObject(&nReturned));
    ASSERT_EQ(1u, nReturned);
    query.ReleaseObjects();
    EXPECT_EQ(nullptr, query.m_pObject);
    EXPECT_EQ(nullptr, query.m_pEnum);
    EXPECT_EQ(kConnectionObjects, kelvo_com::LiveObjectCount()) << m_provider.JournalText();
}

TEST_F(WmiQueryTest, ARefusedQueryHoldsNothingAndAnEmptyOneEndsAtOnce) {
    // Declaring the class without objects makes it known but empty, which separates an empty
    // result from the refused query on an unknown class.
    m_provider.DeclareClass(kClass);
    Connect();
    CWmiQuery query(&m_connection);
    EXPECT_FALSE(query.ExecQuery("select * from Win32_NoSuchClass"));
    EXPECT_EQ(nullptr, query.m_pEnum);

    // The same query object is used again straight after the refusal, with no ReleaseObjects
    // between.
    ASSERT_TRUE(query.ExecQuery(kQuery));
    ULONG nReturned = 1;
    // An empty result is a success with a count of 0, not a failure.
    EXPECT_TRUE(query.NextObject(&nReturned));
    EXPECT_EQ(0u, nReturned);
    query.ReleaseObjects();
    EXPECT_EQ(kConnectionObjects, kelvo_com::LiveObjectCount()) << m_provider.JournalText();
}

TEST_F(WmiQueryTest, AFailingNextIsFalse) {
    // An object exists, so the false result below comes from the injected failure and not from an
    // empty class.
    m_provider.AddObject(kClass);
    m_provider.FailNext(kClass, 1, WBEM_E_FAILED);
    Connect();
    CWmiQuery query(&m_connection);
    ASSERT_TRUE(query.ExecQuery(kQuery));
    ULONG nReturned = 1;
    EXPECT_FALSE(query.NextObject(&nReturned));
    EXPECT_EQ(nullptr, query.m_pObject);
    query.ReleaseObjects();
}

// The property readers on one object whose properties cover every case.
class PropertyReaderTest : public ConnectedFixture {
protected:
    void SetUp() override {
        // The numbers sit around the limits of a signed byte. The integer 1 stands beside a real
        // boolean, and the text "5" beside numbers, to show which types a reader accepts.
        m_provider.AddObject(kClass)
            .Set("Padded", WmiValue::Utf8(" \t a  b \r\n"))
            .Set("Blank", WmiValue::Utf8(" \r\n\t "))
            .Set("NullValue", WmiValue::Null())
            .Set("Number", WmiValue::Int32(200))
            .Set("Zero", WmiValue::Int32(0))
            .Set("Big", WmiValue::Int32(256))
            .Set("Max", WmiValue::Int32(255))
            .Set("Top", WmiValue::Int32(127))
            .Set("Minus", WmiValue::Int32(-1))
            .Set("Small", WmiValue::Byte(200))
            .Set("Yes", WmiValue::Bool(true))
            .Set("No", WmiValue::Bool(false))
            .Set("One", WmiValue::Int32(1))
            .Set("Text", WmiValue::Utf8("5"))
            .Set("Odd", WmiValue::Utf8("x"));
        // A success code other than S_OK: the value counts as missing.
        m_provider.Answer(PlatformStep::Get, S_FALSE).Named("Odd");
        Connect();
        ASSERT_TRUE(m_query.ExecQuery(kQuery));
        ULONG nReturned = 0;
        // Leaves the object current in m_query, which is what the readers work on in each test.
        ASSERT_TRUE(m_query.NextObject(&nReturned));
        ASSERT_EQ(1u, nReturned);
    }
    // The query lets go of its objects before the base class tears down. m_query is a member, so
    // its destructor would run only after TearDown, too late for that order.
    void TearDown() override {
        m_query.ReleaseObjects();
        ConnectedFixture::TearDown();
    }

    CWmiQuery m_query{&m_connection};
};

// Only the ends are trimmed: " \t a  b \r\n" gives "a  b" with both inner spaces kept. A number is
// not turned into text, so "Number" reads as empty.
TEST_F(PropertyReaderTest, StringsAreTrimmedAtBothEndsAndMissingOnesAreEmpty) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Padded", "a  b"}, {"Blank", ""}, {"NullValue", ""}, {"Absent", ""}, {"Number", ""}, {"Odd", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.expected, static_cast<LPCSTR>(m_query.GetStringProperty(c.name))) << c.name;
    }
}

// The low byte is read as signed: 200 is 0xC8 and gives 200 - 256 = -56, 256 is 0x100 and gives 0,
// 255 gives -1. The text "5" is not parsed and gives 0.
TEST_F(PropertyReaderTest, BytePropertyIsTheSignedLowestByte) {
    struct Case {
        const char* name;
        int expected;
    };
    const Case cases[] = {
        {"Zero", 0},  {"Big", 0},       {"Number", -56}, {"Max", -1}, {"Top", 127}, {"Minus", -1},
        {"Small", -56}, {"NullValue", 0}, {"Absent", 0}, {"Text", 0}, {"Odd", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, m_query.GetByteProperty(c.name)) << c.name;
}

// "One" holds the integer 1 and must still read as FALSE; being nonzero is not enough.
TEST_F(PropertyReaderTest, BoolPropertyIsTrueOnlyForVariantTrue) {
    struct Case {
        const char* name;
        BOOL expected;
    };
    const Case cases[] = {
        {"Yes", TRUE}, {"No", FALSE}, {"One", FALSE}, {"NullValue", FALSE}, {"Absent", FALSE}, {"Odd", FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, m_query.GetBoolProperty(c.name)) << c.name;
}

TEST_F(PropertyReaderTest, APositiveGetCodeCountsAsMissingForEveryReader) {
    // The provider hands over the value with these codes; the readers must not take it.
    m_provider.Answer(PlatformStep::Get, WBEM_S_FALSE).Named("Number");
    // With S_OK, "Number" reads as -56 and "Yes" as TRUE in the tests above, so the 0 and FALSE
    // expected here can only be due to the return code.
    m_provider.Answer(PlatformStep::Get, WBEM_S_FALSE).Named("Yes");
    // SetUp may already have caused Get calls, so the count is taken first and only the later ones
    // are judged.
    const size_t nEarlierGets = m_provider.CallsOf(PlatformStep::Get).size();
    EXPECT_EQ(0, m_query.GetByteProperty("Number"));
    EXPECT_EQ(FALSE, m_query.GetBoolProperty("Yes"));
    EXPECT_STREQ("", static_cast<LPCSTR>(m_query.GetStringProperty("Odd")));
    EXPECT_EQ(-1, m_query.GetByteProperty("Max")) << "S_OK reads still work";

    const auto gets = m_provider.CallsOf(PlatformStep::Get);
    // Four reads make exactly four Get calls: a reader neither retries nor asks twice.
    ASSERT_EQ(nEarlierGets + 4, gets.size());
    EXPECT_EQ(Args({"Number", "0x0"}), gets[nEarlierGets].args);
}

}  // namespace
