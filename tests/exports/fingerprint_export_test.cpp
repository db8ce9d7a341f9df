// KelvoGetFingerprint on a scripted machine: the text of its facts (the
// format table's, worked out with Python's hmac), what it asks WMI, the
// registry and CNG for, its key and size arguments, and each failure with
// its own result, nothing written and every handle given back (NothingHeld
// counts CNG's too).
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
// Thirty bytes long; the calls below that pass a literal 30 rely on this length.
const std::string kKey = "application key of Example Ltd";
// The "every part" row of the format table (tests/fingerprint).
constexpr char kEveryPart[] =
    "kelvo1;m=RRfH5r-kRbvEzeh8V-AEaQ,aL-qcFVDGjQa_HSOWWQlCg;p=9Gbie-upsx8iLATQUGiu9Q;d=ECaNx31sz7cE031RCIiK9w;"
    "s=oP5A9yhpnuWuY-9CHbCGrA;o=EqDxxHDt6wZpHCfM0GbqqQ";

// Wraps a Win32 error as a failing HRESULT, as the scripted registry answers need:
// ERROR_ACCESS_DENIED, which is 5, becomes 0x80070005.
constexpr HRESULT HresultOfWin32(uint32_t error) { return static_cast<HRESULT>(0x80070000u | error); }

// The first adapter address is repeated on purpose: three adapters go in, but kEveryPart has two
// entries under m. The spaces around the UUID and the line feed after the MachineGuid are
// deliberate too, since both values must still yield a part.
void ScriptEveryPart(ScriptedProvider& provider) {
    kelvo_test::AddAdapters(provider, {{"02:FC:00:00:00:01"}, {"52:54:00:12:34:56"}, {"02:FC:00:00:00:01"}});
    kelvo_test::AddProcessors(provider, {"178BFBFD00A00F11"});
    kelvo_test::AddDisks(provider, {"SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\2416633893460932"});
    provider.AddObject("Win32_ComputerSystemProduct")
        .Set("Name", WmiValue::Utf8("KVM"))
        .Set("UUID", WmiValue::Utf8(" 4c4c4544-0042-3510-8052-b4c04f4e4e32 "));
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
    // Must stop the test on failure, because the next two checks use the returned size as the
    // text's length.
    ASSERT_EQ(KELVO_OK, call.Run());
    EXPECT_EQ(kEveryPart, call.Text());
    EXPECT_EQ('\0', call.buffer.At(call.size));

    // One connection, the four queries in turn, the UUID of the product.
    EXPECT_EQ(1, m_provider.CountOf(PlatformStep::ConnectServer));
    std::vector<std::string> queries;
    for (const PlatformCall& query : m_provider.CallsOf(PlatformStep::ExecQuery)) queries.push_back(query.args[1]);
    EXPECT_EQ((std::vector<std::string>{"select * from Win32_NetworkAdapterConfiguration",
                                        "select * from Win32_NetworkAdapter", "select * from Win32_Processor",
                                        "select * from Win32_DiskDrive", "select * from Win32_ComputerSystemProduct"}),
              queries);
    // Without this flag the loop would pass when no property of the product was read at all. The
    // script also sets a Name, and reading it would fail the comparison with "UUID".
    bool bUuidRead = false;
    for (const PlatformCall& get : m_provider.CallsOf(PlatformStep::Get)) {
        if (get.className == "Win32_ComputerSystemProduct") {
            EXPECT_EQ("UUID", get.args[0]);
            bUuidRead = true;
        }
    }
    EXPECT_TRUE(bUuidRead);

    // MachineGuid from the 64-bit view (KEY_QUERY_VALUE | KEY_WOW64_64KEY).
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"HKEY_LOCAL_MACHINE", "SOFTWARE\\Microsoft\\Cryptography", "0x0",
                                                      "0x101"}}),
              ArgsOf(PlatformStep::RegOpenKeyEx));
    // Guards the [0] below. Only the first read is compared, so further reads of the value are not
    // ruled out here.
    ASSERT_FALSE(ArgsOf(PlatformStep::RegGetValue).empty());
    EXPECT_EQ((std::vector<std::string>{kCryptography, "null", "MachineGuid", "0x2"}),
              ArgsOf(PlatformStep::RegGetValue)[0]);

    // HMAC-SHA-256 opened once; a keyed hash of each of the six values (two
    // addresses, the repeated one hashed again, and four parts).
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"SHA256", "null", "0x8"}}),
              ArgsOf(PlatformStep::BCryptOpenAlgorithmProvider));
    // Seven hashes are expected: three for the adapters, with the repeated address hashed again,
    // and one each for p, d, s and o. Every one must be created with the key's full length, here
    // 30. Each is finished at 32 bytes, although a value in kEveryPart has 22 characters, which
    // can carry no more than 132 bits.
    const std::vector<std::string> keyed = {"null", "0", std::to_string(kKey.size()), "0x0"};
    EXPECT_EQ(std::vector<std::vector<std::string>>(7, keyed), ArgsOf(PlatformStep::BCryptCreateHash));
    for (const auto& finish : ArgsOf(PlatformStep::BCryptFinishHash)) {
        EXPECT_EQ((std::vector<std::string>{"32", "0x0"}), finish);
    }
}

TEST_F(FingerprintExportTest, AbsentPartsAreLeftOut) {
    kelvo_test::AddAdapters(m_provider, {});
    kelvo_test::AddProcessors(m_provider, {"178BFBFD00A00F11"});
    kelvo_test::AddDisks(m_provider, {"SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\2416633893460932"});
    // A single zero byte is the shortest key accepted, and it works only if the key is taken by
    // its size and not as a C string.
    const std::string key(1, '\0');
    // No system UUID, and no OS id, in each of their ways.
    const std::vector<std::function<void(ScriptedProvider&)>> kAbsent = {
        [](ScriptedProvider& p) {
            // Both values are present but must count as absent: this UUID, and the word
            // "uninitialized" even with a line feed after it.
            p.AddObject("Win32_ComputerSystemProduct").Set("UUID", WmiValue::Utf8("03000200-0400-0500-0006-000700080009"));
            p.SetRegistryValue(kCryptography, "MachineGuid", u"uninitialized\n");
        },
        [](ScriptedProvider& p) {
            // Here the sources exist but are empty: the class has no objects, and the registry key
            // has no MachineGuid value.
            p.DeclareClass("Win32_ComputerSystemProduct");
            p.AddRegistryKey(kCryptography);
        },
        [](ScriptedProvider& p) {
            // A null UUID is no error, and neither is a MachineGuid of 65 characters: the part is
            // dropped and the call still succeeds.
            p.AddObject("Win32_ComputerSystemProduct").Set("UUID", WmiValue::Null());
            p.SetRegistryValue(kCryptography, "MachineGuid", std::u16string(65, u'a'));
        },
    };
    for (size_t i = 0; i < kAbsent.size(); ++i) {
        SCOPED_TRACE(i);
        ScriptedProvider provider;
        kelvo_test::AddAdapters(provider, {});
        kelvo_test::AddProcessors(provider, {"178BFBFD00A00F11"});
        kelvo_test::AddDisks(provider, {"SCSI\\DISK&VEN_RED_HAT&PROD_VIRTIO\\2416633893460932"});
        kAbsent[i](provider);
        ScopedProviderInstall install(provider);
        Call call;
        ASSERT_EQ(KELVO_OK, call.Run(key));
        // The missing m, s and o leave no empty fields or stray semicolons behind. The p and d
        // values differ from those in kEveryPart, as key and disk do, though the processor is the
        // same.
        EXPECT_EQ("kelvo1;p=kCQlyOoiD9BGl6A_KM9xpg;d=ScVCInL0E8be_xwg-OI2yA", call.Text());
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
    }
}

TEST_F(FingerprintExportTest, KeysOfOneToMaxBytesAreTakenOthersRefusedBeforeAnyStep) {
    ScriptEveryPart(m_provider);
    const std::string longest(KELVO_FINGERPRINT_KEY_MAX, '\xFF');
    for (const std::string& key : {std::string(1, 'k'), longest}) {
        Call call;
        EXPECT_EQ(KELVO_OK, call.Run(key)) << key.size() << " bytes";
    }
    // Drops the calls made for the two accepted keys, so that the empty record checked at the end
    // speaks for the refused ones alone.
    m_provider.ClearRecord();
    struct Refused {
        const char* name;
        const void* key;
        KELVO_SIZE size;
    };
    // The last two sizes are larger than the key behind the pointer, so the size has to be refused
    // before a byte of the key is read.
    const Refused kRefused[] = {
        {"a null key", nullptr, 16},
        {"a null key of no bytes", nullptr, 0},
        {"no bytes", longest.data(), 0},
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
    // The results tell the causes apart: running out of memory has one result whether the registry
    // or the hashing reports it, while other failures there give the query or the hash result. The
    // hash failures strike at the third, fifth and sixth occurrence, when earlier hashes have
    // already succeeded, so half-finished work has to be discarded and its handles given back.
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
        {"no memory for a hash",
         [](ScriptedProvider& p) { p.Answer(PlatformStep::BCryptCreateHash, STATUS_NO_MEMORY).OnOccurrence(3); },
         KELVO_E_OUT_OF_MEMORY},
        {"a hash that cannot take data",
         [](ScriptedProvider& p) { p.Answer(PlatformStep::BCryptHashData, STATUS_INVALID_HANDLE).OnOccurrence(5); },
         KELVO_E_HASH_FAILED},
        {"a hash that cannot finish",
         [](ScriptedProvider& p) { p.Answer(PlatformStep::BCryptFinishHash, STATUS_INTERNAL_ERROR).OnOccurrence(6); },
         KELVO_E_HASH_FAILED},
    };
    for (const Failure& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        ScriptedProvider provider;
        // The complete machine is scripted first and the failure laid over it, so that the failure
        // is the only reason for the call not to succeed. A new provider for each case keeps one
        // case's answers out of the next.
        ScriptEveryPart(provider);
        failure.script(provider);
        ScopedProviderInstall install(provider);
        Call call;
        EXPECT_EQ(failure.result, call.Run());
        EXPECT_TRUE(call.buffer.Untouched());
        // An unchanged size separates these failures from a buffer that is too small, which
        // replaces it with the size needed.
        EXPECT_EQ(4096u, call.size);
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }
}

}  // namespace
