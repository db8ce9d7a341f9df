#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exports/kelvo.h"
#include "tests/exports/caller_buffer.h"
#include "tests/exports/machine_script.h"

namespace {

using kelvo_test::PlatformStep;
using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;

constexpr char kMacA[] = "02:FC:00:00:00:0A";
constexpr char kMacB[] = "02:FC:00:00:00:0B";
constexpr char kProcessor[] = "BFEBFBFF000906E9";
// Sixteen bytes make five groups of three and one byte over, so the text is 5 * 4 + 4 = 24
// characters and ends in two padding signs.
constexpr char kProcessorBase64[] = "QkZFQkZCRkYwMDA5MDZFOQ==";
constexpr char kOtherProcessor[] = "0000000000000001";
constexpr char kOtherProcessorBase64[] = "MDAwMDAwMDAwMDAwMDAwMQ==";
constexpr char kDisk[] = "SCSI\\DISK&VEN_ATA&PROD_SAMSUNG_SSD\\4&2A1B3C&0&000000";
// 52 bytes give 72 characters: the line feed after the 72nd stays.
constexpr char kDiskBase64[] = "U0NTSVxESVNLJlZFTl9BVEEmUFJPRF9TQU1TVU5HX1NTRFw0JjJBMUIzQyYwJjAwMDAwMA==\n";
constexpr char kLongDisk[] = "IDENTIFIER-OF-A-DISK-THAT-IS-LONG-ENOUGH-FOR-TWO-LINES-OF-BASE64";
// The 64 bytes encode to 88 characters: 72, a line feed, then the remaining 16. The second line is
// not full, so no line feed follows it, unlike kDiskBase64.
constexpr char kLongDiskBase64[] =
    "SURFTlRJRklFUi1PRi1BLURJU0stVEhBVC1JUy1MT05HLUVOT1VHSC1GT1ItVFdPLUxJTkVT\nLU9GLUJBU0U2NA==";
struct Buffers {
    kelvo_test::CallerBuffer mac;
    kelvo_test::CallerBuffer processor;
    kelvo_test::CallerBuffer disk;

    bool Untouched() const { return mac.Untouched() && processor.Untouched() && disk.Untouched(); }
};

using BufferExport = BOOL (*)(char*, char*, char*);

// A machine with two qualifying adapters, two processors and one disk.
void ScriptMachine(ScriptedProvider& provider, const char* disk = kDisk) {
    kelvo_test::AddAdapters(provider, {{kMacA}, {kMacB}});
    // Order matters: the last processor's identifier is the one reported, so kProcessor has to
    // come second for kProcessorBase64 to be expected.
    kelvo_test::AddProcessors(provider, {kOtherProcessor, kProcessor});
    kelvo_test::AddDisks(provider, {disk});
}

class HardwareIdTest : public ::testing::Test {
protected:
    HardwareIdTest() : m_install(m_provider) {}
    void TearDown() override {
        EXPECT_TRUE(m_provider.NothingHeld()) << m_provider.JournalText();
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }

    // Lists the class of each ExecQuery in call order, so a test can check the sequence of queries
    // as well as the set.
    std::vector<std::string> QueriedClasses() const {
        std::vector<std::string> classes;
        for (const auto& call : m_provider.CallsOf(PlatformStep::ExecQuery)) classes.push_back(call.className);
        return classes;
    }

    ScriptedProvider m_provider;
    // Declared after the provider it refers to: members are built in this order and destroyed in
    // reverse, so the installation ends while the provider still exists.
    ScopedProviderInstall m_install;
};

TEST_F(HardwareIdTest, BufferExportsGiveTheMacTextAndTheEncodedIdentifiers) {
    ScriptMachine(m_provider);
    Buffers a;
    ASSERT_EQ(1, GetHardwareIDA(a.mac.data(), a.processor.data(), a.disk.data()));
    EXPECT_STREQ(kMacA, a.mac.data());
    EXPECT_STREQ(kProcessorBase64, a.processor.data()) << "the last processor's identifier";
    EXPECT_STREQ(kDiskBase64, a.disk.data());
    EXPECT_EQ(std::vector<std::string>({"Win32_Processor", "Win32_DiskDrive", "Win32_NetworkAdapterConfiguration",
                                        "Win32_NetworkAdapter"}),
              QueriedClasses());

    Buffers ex;
    ASSERT_EQ(1, GetHardwareIDAEx(ex.mac.data(), ex.processor.data(), ex.disk.data()));
    EXPECT_EQ(std::string(kMacA) + ";;;" + kMacB, ex.mac.data());
    EXPECT_STREQ(a.processor.data(), ex.processor.data());
    EXPECT_STREQ(a.disk.data(), ex.disk.data());
}

TEST_F(HardwareIdTest, BuffersAreWrittenOnlyAfterTheConnectionIsClosed) {
    ScriptMachine(m_provider);
    Buffers b;
    bool untouchedAtUninitialize = false;
    // The callback holds b by reference, so it looks at whichever buffers b has at that moment,
    // also after b is replaced below. It runs inside the export, at CoUninitialize, and records
    // whether the writes are still to come.
    m_provider.Answer(PlatformStep::CoUninitialize, S_OK).Running([&] { untouchedAtUninitialize = b.Untouched(); });
    for (BufferExport function : {&GetHardwareIDA, &GetHardwareIDAEx}) {
        // Cleared before each call: a true left by the previous one would hide an export that
        // skipped CoUninitialize.
        untouchedAtUninitialize = false;
        b = Buffers();
        ASSERT_EQ(1, function(b.mac.data(), b.processor.data(), b.disk.data()));
        EXPECT_TRUE(untouchedAtUninitialize) << "no buffer is written before CoUninitialize";
        EXPECT_FALSE(b.Untouched());
    }
    untouchedAtUninitialize = false;
    b = Buffers();
    ASSERT_EQ(1, GetMacID(b.mac.data()));
    EXPECT_TRUE(untouchedAtUninitialize);
    EXPECT_STREQ((std::string(kMacA) + ";;;" + kMacB).c_str(), b.mac.data());
}

TEST_F(HardwareIdTest, ANullBufferGivesZeroBeforeAnythingIsTouched) {
    ScriptMachine(m_provider);
    Buffers b;
    // The null moves through all three positions over these calls, and the valid buffers beside it
    // must stay unwritten too.
    EXPECT_EQ(0, GetHardwareIDA(b.mac.data(), b.processor.data(), nullptr));
    EXPECT_EQ(0, GetHardwareIDA(nullptr, b.processor.data(), b.disk.data()));
    EXPECT_EQ(0, GetHardwareIDAEx(b.mac.data(), nullptr, b.disk.data()));
    EXPECT_EQ(0, GetMacID(nullptr));
    EXPECT_TRUE(b.Untouched());
    EXPECT_TRUE(m_provider.Calls().empty()) << "COM is not touched: " << m_provider.JournalText();
}

// What each query gives is its text: the last processor's identifier and
// the last disk's, encoded; a value not found, or a query refused, an
// empty text, and the call still succeeds; a walk that fails part way
// keeps what it read before.
TEST_F(HardwareIdTest, EachQueryGivesItsTextOrAnEmptyOne) {
    struct Row {
        const char* name;
        std::function<void(ScriptedProvider&)> script;
        std::string mac;  // GetHardwareIDA's; GetHardwareIDAEx's MAC list is every adapter's
        const char* processor;
        const char* disk;
    };
    const std::string kList = std::string(kMacA) + ";;;" + kMacB;
    const Row rows[] = {
        {"a long disk identifier keeps its line feeds",
         [](ScriptedProvider& p) { ScriptMachine(p, kLongDisk); }, kMacA, kProcessorBase64, kLongDiskBase64},
        {"values not found and a refused query",
         [](ScriptedProvider& p) {
             kelvo_test::AddAdapters(p, {{kMacA, false}});
             kelvo_test::AddProcessors(p, {});
             kelvo_test::AddDisks(p, {kDisk});
             p.FailExecQuery("Win32_DiskDrive", WBEM_E_ACCESS_DENIED);
         },
         "", "", ""},
        {"every query failing",
         [](ScriptedProvider& p) {
             ScriptMachine(p);
             for (const char* name : {"Win32_Processor", "Win32_DiskDrive", "Win32_NetworkAdapterConfiguration"}) {
                 p.FailExecQuery(name, WBEM_E_FAILED);
             }
         },
         "", "", ""},
        {"a walk failing after the first processor",
         [](ScriptedProvider& p) {
             ScriptMachine(p);
             p.FailNext("Win32_Processor", 2, WBEM_E_FAILED);
         },
         kMacA, kOtherProcessorBase64, kDiskBase64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedProvider provider;
        row.script(provider);
        ScopedProviderInstall install(provider);
        for (BufferExport function : {&GetHardwareIDA, &GetHardwareIDAEx}) {
            Buffers b;
            ASSERT_EQ(1, function(b.mac.data(), b.processor.data(), b.disk.data()));
            const bool list = function == &GetHardwareIDAEx && !row.mac.empty();
            EXPECT_EQ(list ? kList : row.mac, b.mac.data());
            EXPECT_STREQ(row.processor, b.processor.data());
            EXPECT_STREQ(row.disk, b.disk.data());
        }
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
    }
}

TEST_F(HardwareIdTest, AFailedConnectionLeavesEveryOutputUnchanged) {
    ScriptMachine(m_provider);
    m_provider.FailConnectServer(WBEM_E_ACCESS_DENIED);
    for (BufferExport function : {&GetHardwareIDA, &GetHardwareIDAEx}) {
        Buffers b;
        EXPECT_EQ(0, function(b.mac.data(), b.processor.data(), b.disk.data()));
        EXPECT_TRUE(b.Untouched());
    }
    // Short non-empty texts, since an untouched empty string would look the same as one that was
    // cleared.
    CString strMac("m");
    CString strProcessor("p");
    CString strDisk("d");
    EXPECT_EQ(0, GetHardwareID(strMac, strProcessor, strDisk));
    EXPECT_STREQ("m", static_cast<LPCSTR>(strMac));
    EXPECT_STREQ("p", static_cast<LPCSTR>(strProcessor));
    EXPECT_STREQ("d", static_cast<LPCSTR>(strDisk));
    EXPECT_EQ(0, m_provider.CountOf(PlatformStep::ExecQuery));
}

TEST_F(HardwareIdTest, StringExportWithEmptyStringsMatchesTheBufferExport) {
    ScriptMachine(m_provider);
    Buffers a;
    ASSERT_EQ(1, GetHardwareIDA(a.mac.data(), a.processor.data(), a.disk.data()));
    CString strMac;
    CString strProcessor;
    CString strDisk;
    ASSERT_EQ(1, GetHardwareID(strMac, strProcessor, strDisk));
    EXPECT_STREQ(a.mac.data(), static_cast<LPCSTR>(strMac));
    EXPECT_STREQ(a.processor.data(), static_cast<LPCSTR>(strProcessor));
    EXPECT_STREQ(a.disk.data(), static_cast<LPCSTR>(strDisk));

    // A second call on the filled strings: each query replaces the text
    // before it is encoded, so nothing is encoded twice.
    ASSERT_EQ(1, GetHardwareID(strMac, strProcessor, strDisk));
    EXPECT_STREQ(kMacA, static_cast<LPCSTR>(strMac));
    EXPECT_STREQ(kProcessorBase64, static_cast<LPCSTR>(strProcessor));
    EXPECT_STREQ(kDiskBase64, static_cast<LPCSTR>(strDisk));
}

TEST_F(HardwareIdTest, StringExportEncodesTheCallersTextWhenAQueryWritesNothing) {
    kelvo_test::AddAdapters(m_provider, {{kMacA, false}});
    kelvo_test::AddProcessors(m_provider, {});
    kelvo_test::AddDisks(m_provider, {kDisk});
    // Each string takes a different path: the address has no match and is left as it was, the
    // processor text is not replaced but is still encoded (7 bytes to 12 characters), and the disk
    // text is replaced first and then encoded.
    CString strMac("my mac");
    CString strProcessor("keep me");
    CString strDisk("replaced");
    ASSERT_EQ(1, GetHardwareID(strMac, strProcessor, strDisk));
    EXPECT_STREQ("my mac", static_cast<LPCSTR>(strMac));
    EXPECT_STREQ("a2VlcCBtZQ==", static_cast<LPCSTR>(strProcessor));
    EXPECT_STREQ(kDiskBase64, static_cast<LPCSTR>(strDisk));

    // An empty text passed in stays empty.
    CString strEmpty;
    ASSERT_EQ(1, GetHardwareID(strMac, strEmpty, strDisk));
    EXPECT_TRUE(strEmpty.IsEmpty());
}

// The queries write into the caller's strings as they stand, so one string
// passed for two or three texts is written by each of its queries in turn:
// processor, then disk, then MAC, each encoded text replaced by the next
// value found.
TEST_F(HardwareIdTest, OneStringPassedTwiceIsWrittenByEachOfItsQueries) {
    enum Slots { kAllThree, kProcessorAndDisk, kMacAndDisk };
    struct Row {
        const char* name;
        Slots slots;
        bool adapterQualifies;
        bool diskFound;
        const char* shared;  // the string passed more than once
        const char* single;  // the other one, where there is one
    };
    const Row rows[] = {
        {"one string for all three", kAllThree, true, true, kMacA, nullptr},
        {"one string for all three, no adapter qualifying", kAllThree, false, true, kDiskBase64, nullptr},
        // The processor's text, encoded, stands for the disk's and is encoded
        // again.
        {"one string for all three, no adapter and no disk", kAllThree, false, false,
         "UWtaRlFrWkNSa1l3TURBNU1EWkZPUT09", nullptr},
        {"the processor's string for the disk too", kProcessorAndDisk, true, true, kDiskBase64, kMacA},
        {"the MAC's string for the disk too", kMacAndDisk, true, true, kMacA, kProcessorBase64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedProvider provider;
        kelvo_test::AddAdapters(provider, {{kMacA, row.adapterQualifies}});
        kelvo_test::AddProcessors(provider, {kProcessor});
        kelvo_test::AddDisks(provider, row.diskFound ? std::vector<std::string>{kDisk} : std::vector<std::string>{});
        ScopedProviderInstall install(provider);
        CString shared("the caller's text");
        CString single("the caller's other text");
        int result = 0;
        switch (row.slots) {
            case kAllThree: result = GetHardwareID(shared, shared, shared); break;
            case kProcessorAndDisk: result = GetHardwareID(single, shared, shared); break;
            case kMacAndDisk: result = GetHardwareID(shared, single, shared); break;
        }
        ASSERT_EQ(1, result);
        EXPECT_STREQ(row.shared, static_cast<LPCSTR>(shared));
        if (row.single != nullptr) {
            EXPECT_STREQ(row.single, static_cast<LPCSTR>(single));
        }
    }
}

}  // namespace
