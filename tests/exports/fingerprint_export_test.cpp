// KelvoGetFingerprint on a scripted machine: the text of its facts (the
// format table's, worked out with Python's hmac), what it asks WMI, the
// registry and CNG for, its key and size arguments, the machine kind's
// flags in it, and each failure with its own result, nothing written and
// every handle given back (NothingHeld counts CNG's too).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exports/kelvo.h"
#include "platform/cng/cng_hash.h"
#include "tests/exports/caller_buffer.h"
#include "tests/exports/machine_script.h"

namespace {

using kelvo_test::CallerBuffer;
using kelvo_test::PlatformCall;
using kelvo_test::PlatformStep;
using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;
using kelvo_test::WmiValue;

constexpr char kCryptography[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography";
const std::string kKey = "application key of Example Ltd";
// The "every part" row of the format table (tests/fingerprint), and its
// text with each flag.
constexpr char kEveryPart[] =
    "kelvo2;k=fnMfCzLSzeaim1XgNf2Qdw;m=qnL56vhzPQyHp3Qa4BGecQ;l=N9RzWZvWIgSnb76Rhd7pkw,fXGH2l6GKcSMtPv8oaHcVA;"
    "p=9Gbie-upsx8iLATQUGiu9Q;d=zv2iBP_IuS22BMAbtl84fw;s=oP5A9yhpnuWuY-9CHbCGrA;o=EqDxxHDt6wZpHCfM0GbqqQ";
std::string WithFlags(const char* flags) {
    std::string text = kEveryPart;
    return text.insert(std::string("kelvo2;k=fnMfCzLSzeaim1XgNf2Qdw").size(), std::string(";f=") + flags);
}

// Wraps a Win32 error as a failing HRESULT, as the scripted registry answers need:
// ERROR_ACCESS_DENIED, which is 5, becomes 0x80070005.
constexpr HRESULT HresultOfWin32(uint32_t error) { return static_cast<HRESULT>(0x80070000u | error); }

// The format table's machine, read by a process the machine kind proves to
// be in the machine's first user namespace and in no container.
void ScriptEveryPart(ScriptedProvider& provider) {
    kelvo_test::AddAdapters(provider, {{"02:FC:00:00:00:01"}, {"00:1B:21:3A:4F:5C"}, {"52:54:00:12:34:56"},
                                       {"02:FC:00:00:00:01"}});
    kelvo_test::AddProcessors(provider, {"178BFBFD00A00F11"});
    // The serial of the disk whose PNPDeviceID the identity reads: the last.
    provider.AddObject("Win32_DiskDrive")
        .Set("PNPDeviceID", WmiValue::Utf8("SCSI\\DISK&VEN_SAMSUNG&PROD_SSD\\S3Z9NB0K123456X"))
        .Set("SerialNumber", WmiValue::Utf8("S3Z9NB0K123456X"));
    provider.AddObject("Win32_DiskDrive")
        .Set("PNPDeviceID", WmiValue::Utf8("SCSI\\DISK&VEN_WDC&PROD_WD40EFRX\\WD-WCC7K1234567"))
        .Set("SerialNumber", WmiValue::Utf8(" WD-WCC7K1234567 "));
    provider.AddObject("Win32_ComputerSystemProduct")
        .Set("Name", WmiValue::Utf8("OptiPlex 7080"))
        .Set("Vendor", WmiValue::Utf8("Dell Inc."))
        .Set("Version", WmiValue::Null())
        .Set("UUID", WmiValue::Utf8(" 4c4c4544-0042-3510-8052-b4c04f4e4e32 "));
    provider.AddObject("Win32_BaseBoard").Set("Manufacturer", WmiValue::Utf8("Dell Inc."));
    provider.AddObject("Win32_BIOS").Set("Manufacturer", WmiValue::Utf8("Dell Inc."));
    kelvo_test::AddProvedProcess(provider);
    provider.SetRegistryValue(kCryptography, "MachineGuid", u"3D1219C7C4C5404AAA1F6D2A48ADFDA4\n");
}

// The size goes both ways: it enters as the buffer's capacity and returns as the text's length
// without the zero byte. Text() is therefore meaningful only after KELVO_OK, and a new call needs
// a new object, or it would offer the previous text's length as its capacity.
struct Call {
    CallerBuffer buffer{4096};
    KELVO_SIZE size = 4096;

    int Run(const std::string& key = kKey) {
        return KelvoGetFingerprint(key.data(), static_cast<KELVO_SIZE>(key.size()), buffer.data(), &size);
    }
    std::string Text() const { return std::string(buffer.data(), size); }
};

class FingerprintExportTest : public ::testing::Test {
protected:
    FingerprintExportTest() : m_install(m_provider) {}

    // Runs after each test, but looks only at the fixture's own provider. Tests that install a
    // local provider have to check that one themselves.
    void TearDown() override {
        EXPECT_TRUE(m_provider.NothingHeld()) << m_provider.JournalText();
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }

    // Keeps one entry per recorded call, so comparing the whole result checks the number of calls
    // as well as their arguments.
    std::vector<std::vector<std::string>> ArgsOf(PlatformStep step) const {
        std::vector<std::vector<std::string>> args;
        for (const PlatformCall& call : m_provider.CallsOf(step)) args.push_back(call.args);
        return args;
    }

    // Declared before m_install, so the provider is constructed first and destroyed last, and
    // outlives its installation.
    ScriptedProvider m_provider;
    ScopedProviderInstall m_install;
};

TEST_F(FingerprintExportTest, GivesTheTextOfTheMachinesFacts) {
    ScriptEveryPart(m_provider);
    Call call;
    ASSERT_EQ(KELVO_OK, call.Run());
    EXPECT_EQ(kEveryPart, call.Text());
    EXPECT_EQ('\0', call.buffer.At(call.size));

    // One connection: the identity's queries, the product's UUID, then the
    // machine kind's firmware strings.
    EXPECT_EQ(1, m_provider.CountOf(PlatformStep::ConnectServer));
    std::vector<std::string> queries;
    for (const PlatformCall& query : m_provider.CallsOf(PlatformStep::ExecQuery)) queries.push_back(query.args[1]);
    EXPECT_EQ((std::vector<std::string>{
                  "select * from Win32_NetworkAdapterConfiguration", "select * from Win32_NetworkAdapter",
                  "select * from Win32_Processor", "select * from Win32_DiskDrive",
                  "select * from Win32_ComputerSystemProduct", "select * from Win32_ComputerSystemProduct",
                  "select * from Win32_BaseBoard", "select * from Win32_BIOS"}),
              queries);
    std::vector<std::string> diskProperties;
    for (const PlatformCall& get : m_provider.CallsOf(PlatformStep::Get)) {
        if (get.className == "Win32_DiskDrive") diskProperties.push_back(get.args[0]);
    }
    EXPECT_EQ((std::vector<std::string>{"PNPDeviceID", "SerialNumber", "PNPDeviceID", "SerialNumber"}),
              diskProperties)
        << "the serial of each disk with its identifier, so that the last disk's stays";
    bool bUuidRead = false;
    for (const PlatformCall& get : m_provider.CallsOf(PlatformStep::Get)) {
        if (get.className == "Win32_ComputerSystemProduct" && get.args[0] == "UUID") bUuidRead = true;
    }
    EXPECT_TRUE(bUuidRead);

    // MachineGuid from the 64-bit view (KEY_QUERY_VALUE | KEY_WOW64_64KEY),
    // then the machine kind's one registry signal.
    EXPECT_EQ((std::vector<std::vector<std::string>>{
                  {"HKEY_LOCAL_MACHINE", "SOFTWARE\\Microsoft\\Cryptography", "0x0", "0x101"},
                  {"HKEY_LOCAL_MACHINE", "SYSTEM\\CurrentControlSet\\Services\\cexecsvc", "0x0", "0x1"}}),
              ArgsOf(PlatformStep::RegOpenKeyEx));
    ASSERT_FALSE(ArgsOf(PlatformStep::RegGetValue).empty());
    EXPECT_EQ((std::vector<std::string>{kCryptography, "null", "MachineGuid", "0x2"}),
              ArgsOf(PlatformStep::RegGetValue)[0]);

    // HMAC-SHA-256 opened once; every hash keyed with the whole key, and
    // finished into the whole digest.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"SHA256", "null", "0x8"}}),
              ArgsOf(PlatformStep::BCryptOpenAlgorithmProvider));
    const std::vector<std::string> keyed = {"null", "0", std::to_string(kKey.size()), "0x0"};
    ASSERT_FALSE(ArgsOf(PlatformStep::BCryptCreateHash).empty());
    for (const auto& create : ArgsOf(PlatformStep::BCryptCreateHash)) EXPECT_EQ(keyed, create);
    EXPECT_EQ(m_provider.CountOf(PlatformStep::BCryptCreateHash), m_provider.CountOf(PlatformStep::BCryptFinishHash));
    for (const auto& finish : ArgsOf(PlatformStep::BCryptFinishHash)) {
        EXPECT_EQ((std::vector<std::string>{"32", "0x0"}), finish);
    }
}

// The machine kind's word is in the text: a container (a manager's file),
// and a user namespace that procfs does not prove the first.
TEST_F(FingerprintExportTest, TheMachineKindsFlagsAreInTheText) {
    struct Row {
        const char* name;
        std::function<void(ScriptedProvider&)> script;
        std::string text;
    };
    const Row rows[] = {
        {"a container", [](ScriptedProvider& p) { p.AddFile(".dockerenv", ""); }, WithFlags("c")},
        {"a user namespace",
         [](ScriptedProvider& p) {
             kelvo_com::MachineFileIdentity another = kelvo_test::FirstUserNamespace();
             another.inode = 4026532851u;
             p.SetFileIdentity("proc/self/ns/user", another);
         },
         WithFlags("u")},
        {"both, as in a rootless container",
         [](ScriptedProvider& p) {
             p.AddFile("run/.containerenv", "");
             p.AddFile("proc", "");
         },
         WithFlags("cu")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedProvider provider;
        ScriptEveryPart(provider);
        row.script(provider);
        ScopedProviderInstall install(provider);
        Call call;
        ASSERT_EQ(KELVO_OK, call.Run());
        EXPECT_EQ(row.text, call.Text());
    }
}

TEST_F(FingerprintExportTest, AbsentPartsAreLeftOut) {
    const std::string key(16, '\0');
    // No adapter, QEMU's default disk serial, and no system UUID and no OS
    // id, in each of their ways.
    const std::vector<std::function<void(ScriptedProvider&)>> kAbsent = {
        [](ScriptedProvider& p) {
            p.AddObject("Win32_ComputerSystemProduct").Set("UUID", WmiValue::Utf8("03000200-0400-0500-0006-000700080009"));
            p.SetRegistryValue(kCryptography, "MachineGuid", u"uninitialized\n");
        },
        [](ScriptedProvider& p) {
            p.DeclareClass("Win32_ComputerSystemProduct");
            p.AddRegistryKey(kCryptography);
        },
        [](ScriptedProvider& p) {
            p.AddObject("Win32_ComputerSystemProduct").Set("UUID", WmiValue::Null());
            p.SetRegistryValue(kCryptography, "MachineGuid", std::u16string(65, u'a'));
        },
    };
    for (size_t i = 0; i < kAbsent.size(); ++i) {
        SCOPED_TRACE(i);
        ScriptedProvider provider;
        kelvo_test::AddAdapters(provider, {});
        kelvo_test::AddProcessors(provider, {"178BFBFD00A00F11"});
        provider.AddObject("Win32_DiskDrive")
            .Set("PNPDeviceID", WmiValue::Utf8("SCSI\\DISK&VEN_QEMU&PROD_HARDDISK\\4&1A2B3C4D&0&000000"))
            .Set("SerialNumber", WmiValue::Utf8("QM00001"));
        provider.DeclareClass("Win32_BaseBoard");
        provider.DeclareClass("Win32_BIOS");
        kelvo_test::AddProvedProcess(provider);
        kAbsent[i](provider);
        ScopedProviderInstall install(provider);
        Call call;
        ASSERT_EQ(KELVO_OK, call.Run(key));
        EXPECT_EQ("kelvo2;k=N8LML9ZXxIazOHu8KUqZ9A;p=kCQlyOoiD9BGl6A_KM9xpg", call.Text());
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
    }
}

TEST_F(FingerprintExportTest, KeysOfSixteenToMaxBytesAreTakenOthersRefusedBeforeAnyStep) {
    ScriptEveryPart(m_provider);
    const std::string longest(KELVO_FINGERPRINT_KEY_MAX, '\xFF');
    for (const std::string& key : {std::string(KELVO_FINGERPRINT_KEY_MIN, 'k'), longest}) {
        Call call;
        EXPECT_EQ(KELVO_OK, call.Run(key)) << key.size() << " bytes";
    }
    m_provider.ClearRecord();
    struct Refused {
        const char* name;
        const void* key;
        KELVO_SIZE size;
    };
    const Refused kRefused[] = {
        {"a null key", nullptr, 16},
        {"a null key of no bytes", nullptr, 0},
        {"no bytes", longest.data(), 0},
        // A key so short that the hash of the key check alone gives it away.
        {"one byte", longest.data(), 1},
        {"one byte too few", longest.data(), KELVO_FINGERPRINT_KEY_MIN - 1},
        {"one byte too many", longest.data(), KELVO_FINGERPRINT_KEY_MAX + 1},
        {"the largest size", longest.data(), static_cast<KELVO_SIZE>(-1)},
    };
    for (const Refused& refused : kRefused) {
        SCOPED_TRACE(refused.name);
        Call call;
        EXPECT_EQ(KELVO_E_INVALID_ARGUMENT, KelvoGetFingerprint(refused.key, refused.size, call.buffer.data(), &call.size));
        EXPECT_TRUE(call.buffer.Untouched());
        EXPECT_EQ(4096u, call.size);
    }
    EXPECT_TRUE(m_provider.Calls().empty()) << m_provider.JournalText();
}

TEST_F(FingerprintExportTest, TheSizeProtocol) {
    ScriptEveryPart(m_provider);
    const KELVO_SIZE needed = sizeof kEveryPart;  // with its zero byte

    // A null buffer with size 0 is how a caller asks for the size needed. The answer counts the
    // zero byte.
    KELVO_SIZE size = 0;
    EXPECT_EQ(KELVO_E_BUFFER_TOO_SMALL, KelvoGetFingerprint(kKey.data(), 30, nullptr, &size));
    EXPECT_EQ(needed, size);

    Call shortCall;
    // One byte short: the characters alone would fit, but not their zero byte. Nothing may be
    // written, not even a shortened text, and the size comes back as the amount needed.
    shortCall.size = needed - 1;
    EXPECT_EQ(KELVO_E_BUFFER_TOO_SMALL, shortCall.Run());
    EXPECT_TRUE(shortCall.buffer.Untouched());
    EXPECT_EQ(needed, shortCall.size);

    Call exact;
    // An exact fit succeeds, and the size then drops to needed - 1, because on success it leaves
    // out the zero byte. That byte sits at index needed - 1, so index needed must still hold the
    // fill.
    exact.size = needed;
    ASSERT_EQ(KELVO_OK, exact.Run());
    EXPECT_EQ(needed - 1, exact.size);
    EXPECT_EQ(kEveryPart, exact.Text());
    EXPECT_EQ(static_cast<char>(CallerBuffer::kFill), exact.buffer.At(needed));

    m_provider.ClearRecord();
    Call call;
    EXPECT_EQ(KELVO_E_INVALID_ARGUMENT, KelvoGetFingerprint(kKey.data(), 30, call.buffer.data(), nullptr));
    // The same null buffer that was a size query at size 0 is an error here, because call.size
    // claims 4096 bytes behind it.
    EXPECT_EQ(KELVO_E_INVALID_ARGUMENT, KelvoGetFingerprint(kKey.data(), 30, nullptr, &call.size));
    EXPECT_TRUE(m_provider.Calls().empty()) << m_provider.JournalText();
}

TEST_F(FingerprintExportTest, EachFailureHasItsResultAndWritesNothing) {
    struct Failure {
        const char* name;
        std::function<void(ScriptedProvider&)> script;
        int result;
    };
    const Failure kFailures[] = {
        {"no WMI", [](ScriptedProvider& p) { p.FailConnectServer(WBEM_E_ACCESS_DENIED); }, KELVO_E_NO_CONNECTION},
        {"the product query refused",
         [](ScriptedProvider& p) { p.FailExecQuery("Win32_ComputerSystemProduct", WBEM_E_FAILED); },
         KELVO_E_QUERY_FAILED},
        {"the disk walk broken off", [](ScriptedProvider& p) { p.FailNext("Win32_DiskDrive", 1, WBEM_E_FAILED); },
         KELVO_E_QUERY_FAILED},
        {"the adapter walk broken off", [](ScriptedProvider& p) { p.FailNext("Win32_NetworkAdapter", 2, WBEM_E_FAILED); },
         KELVO_E_QUERY_FAILED},
        {"the product's walk stalled", [](ScriptedProvider& p) { p.StallNext("Win32_ComputerSystemProduct", 1); },
         KELVO_E_TIMEOUT},
        {"the registry key refused",
         [](ScriptedProvider& p) { p.Answer(PlatformStep::RegOpenKeyEx, HresultOfWin32(ERROR_ACCESS_DENIED)); },
         KELVO_E_QUERY_FAILED},
        {"the registry value unreadable",
         [](ScriptedProvider& p) { p.Answer(PlatformStep::RegGetValue, HresultOfWin32(ERROR_READ_FAULT)); },
         KELVO_E_QUERY_FAILED},
        {"the registry out of memory", [](ScriptedProvider& p) { p.Answer(PlatformStep::RegGetValue, E_OUTOFMEMORY); },
         KELVO_E_OUT_OF_MEMORY},
        {"no HMAC-SHA-256",
         [](ScriptedProvider& p) { p.Answer(PlatformStep::BCryptOpenAlgorithmProvider, STATUS_NOT_FOUND); },
         KELVO_E_HASH_FAILED},
        {"the machine kind's firmware query refused",
         [](ScriptedProvider& p) { p.FailExecQuery("Win32_BIOS", WBEM_E_FAILED); }, KELVO_E_QUERY_FAILED},
    };
    for (const Failure& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        ScriptedProvider provider;
        ScriptEveryPart(provider);
        failure.script(provider);
        ScopedProviderInstall install(provider);
        Call call;
        EXPECT_EQ(failure.result, call.Run());
        EXPECT_TRUE(call.buffer.Untouched());
        EXPECT_EQ(4096u, call.size);
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }
}

// Whichever hash CNG fails, the fingerprint fails with its reason: memory
// that ran out for a hash object, or a hash that could not take its data
// or finish. Each call of the step is made to fail in turn, however many the
// machine's values take.
TEST_F(FingerprintExportTest, AnyHashThatFailsFailsTheFingerprint) {
    ScriptEveryPart(m_provider);
    Call whole;
    ASSERT_EQ(KELVO_OK, whole.Run());
    struct Step {
        PlatformStep step;
        NTSTATUS status;
        int result;
    };
    const Step kSteps[] = {
        {PlatformStep::BCryptCreateHash, STATUS_NO_MEMORY, KELVO_E_OUT_OF_MEMORY},
        {PlatformStep::BCryptHashData, STATUS_INVALID_HANDLE, KELVO_E_HASH_FAILED},
        {PlatformStep::BCryptFinishHash, STATUS_INTERNAL_ERROR, KELVO_E_HASH_FAILED},
    };
    for (const Step& step : kSteps) {
        const int nCalls = m_provider.CountOf(step.step);
        ASSERT_GT(nCalls, 1);
        for (int n = 1; n <= nCalls; ++n) {
            SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(nCalls));
            ScriptedProvider provider;
            ScriptEveryPart(provider);
            provider.Answer(step.step, step.status).OnOccurrence(n);
            ScopedProviderInstall install(provider);
            Call call;
            EXPECT_EQ(step.result, call.Run());
            EXPECT_TRUE(call.buffer.Untouched());
            EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
        }
    }
}

}  // namespace
