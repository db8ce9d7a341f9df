// The licensing flow of examples/c/licensing_flow.c, run as a host runs it,
// start after start, on a scripted machine that changes between the starts:
// what it stores, when it stores again, and what each verdict and failure
// makes of the record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exports/kelvo.h"
#include "tests/exports/machine_script.h"

extern "C" int RunLicensingFlow(const char* keyPath, const char* recordPath);

namespace {

using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;
using kelvo_test::WmiValue;

// The example's exit statuses.
constexpr int kSame = 0, kFailed = 1, kUnsure = 2, kOther = 3, kKeyChanged = 4, kDamaged = 5;

constexpr char kCryptography[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography";

// What the fingerprint reads of a machine.
struct Machine {
    std::vector<std::string> macs{"00:1B:21:3A:4F:5C", "02:FC:00:00:00:01"};
    std::string diskSerial = "S3Z9NB0K123456X";
    std::string systemUuid = "4C4C4544-0042-3510-8052-B4C04F4E4E32";
    std::u16string machineGuid = u"3D1219C7C4C5404AAA1F6D2A48ADFDA4";
    bool provedFirstUserNamespace = true;
};

void Script(ScriptedProvider& provider, const Machine& machine) {
    std::vector<kelvo_test::ScriptedAdapter> adapters;
    for (const std::string& mac : machine.macs) adapters.push_back({mac});
    kelvo_test::AddAdapters(provider, adapters);
    kelvo_test::AddProcessors(provider, {"178BFBFD00A00F11"});
    provider.AddObject("Win32_DiskDrive")
        .Set("PNPDeviceID", WmiValue::Utf8("SCSI\\DISK&VEN_SAMSUNG&PROD_SSD\\" + machine.diskSerial))
        .Set("SerialNumber", WmiValue::Utf8(machine.diskSerial));
    provider.AddObject("Win32_ComputerSystemProduct")
        .Set("Name", WmiValue::Utf8("OptiPlex 7080"))
        .Set("Vendor", WmiValue::Utf8("Dell Inc."))
        .Set("UUID", WmiValue::Utf8(machine.systemUuid));
    provider.AddObject("Win32_BaseBoard").Set("Manufacturer", WmiValue::Utf8("Dell Inc."));
    provider.AddObject("Win32_BIOS").Set("Manufacturer", WmiValue::Utf8("Dell Inc."));
    if (machine.provedFirstUserNamespace) kelvo_test::AddProvedProcess(provider);
    provider.SetRegistryValue(kCryptography, "MachineGuid", machine.machineGuid);
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class LicensingFlowTest : public ::testing::Test {
protected:
    LicensingFlowTest()
        : m_base(testing::TempDir() + "licensing_flow." + std::to_string(getpid()) + "." +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()),
          m_key(m_base + ".key"), m_record(m_base + ".record") {
        WriteAll(m_key, std::string("32 bytes of the application's ke", 32));
        std::remove(m_record.c_str());
    }
    ~LicensingFlowTest() override {
        std::remove(m_key.c_str());
        std::remove(m_record.c_str());
        std::remove((m_record + ".new").c_str());
    }

    // One start of the host on the machine, with the record at recordPath
    // (the test's own by default).
    int Start(const Machine& machine, const std::string& recordPath = {}) {
        ScriptedProvider provider;
        Script(provider, machine);
        ScopedProviderInstall install(provider);
        const int status = RunLicensingFlow(m_key.c_str(), (recordPath.empty() ? m_record : recordPath).c_str());
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
        return status;
    }

    // The machine's fingerprint under the flow's key, as the export gives it.
    std::string FingerprintOf(const Machine& machine) {
        ScriptedProvider provider;
        Script(provider, machine);
        ScopedProviderInstall install(provider);
        const std::string key = ReadAll(m_key);
        std::string text(KELVO_FINGERPRINT_SIZE(machine.macs.size()), '\0');
        KELVO_SIZE cb = static_cast<KELVO_SIZE>(text.size());
        EXPECT_EQ(KELVO_OK, KelvoGetFingerprint(key.data(), static_cast<KELVO_SIZE>(key.size()), &text[0], &cb));
        text.resize(cb);
        return text;
    }

    std::string m_base, m_key, m_record;
};

TEST_F(LicensingFlowTest, ActivationStoresAndEachSameStartStoresAgain) {
    const Machine activated;
    ASSERT_EQ(kSame, Start(activated)) << "no record: the activation";
    EXPECT_EQ(FingerprintOf(activated), ReadAll(m_record));
    ASSERT_EQ(kSame, Start(activated));
    EXPECT_EQ(FingerprintOf(activated), ReadAll(m_record));

    // Changes one at a time, each stored, so that a machine whose parts are
    // all replaced in turn stays itself.
    Machine changing = activated;
    changing.macs = {"00:1B:21:77:88:99"};
    ASSERT_EQ(kSame, Start(changing)) << "every adapter replaced";
    EXPECT_EQ(FingerprintOf(changing), ReadAll(m_record)) << "the same machine's current text is stored";
    changing.diskSerial = "WD-WCC7K1234567";
    ASSERT_EQ(kSame, Start(changing)) << "the disk swapped";
    changing.machineGuid = u"0f5c0c2e9a1b4d7e8c3f6a5b4c3d2e1f";
    ASSERT_EQ(kSame, Start(changing)) << "the OS reinstalled";
    EXPECT_EQ(FingerprintOf(changing), ReadAll(m_record));
    EXPECT_NE(ReadAll(m_record), FingerprintOf(activated));

    // Had the record stayed as the activation stored it, the changes would
    // have added up to a machine that matches on the system UUID alone.
    WriteAll(m_record, FingerprintOf(activated));
    EXPECT_EQ(kUnsure, Start(changing));
}

TEST_F(LicensingFlowTest, UnsureAndOtherLeaveTheRecordAsItWas) {
    const Machine activated;
    ASSERT_EQ(kSame, Start(activated));
    const std::string stored = ReadAll(m_record);

    struct Case {
        const char* what;
        Machine machine;
        int status;
    };
    Machine userNamespace = activated;
    userNamespace.provedFirstUserNamespace = false;
    Machine newUuid = activated;
    newUuid.systemUuid = "4C4C4544-0042-3510-8052-B4C04F4E4E33";
    Machine elsewhere;
    elsewhere.macs = {"00:1B:21:01:02:03"};
    elsewhere.diskSerial = "S3Z9NB0K999999X";
    elsewhere.systemUuid = "9A1E0B44-2C1D-4E7A-8F3B-0123456789AB";
    elsewhere.machineGuid = u"11111111222233334444555555555555";
    const std::vector<Case> cases = {
        {"the machine rebuilt in a user namespace", userNamespace, kUnsure},
        {"a clone given a new system UUID", newUuid, kOther},
        {"another machine", elsewhere, kOther},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, Start(c.machine)) << c.what;
        EXPECT_EQ(stored, ReadAll(m_record)) << c.what << ": only a same verdict stores";
    }
}

TEST_F(LicensingFlowTest, ARecordOfAnotherKeyOrNoFingerprintIsNamed) {
    const Machine machine;
    ASSERT_EQ(kSame, Start(machine));
    const std::string stored = ReadAll(m_record);

    // A line feed at the end of the record is only a blank.
    WriteAll(m_record, stored + "\r\n");
    EXPECT_EQ(kSame, Start(machine));
    EXPECT_EQ(stored, ReadAll(m_record));

    // The key file gained a line feed: another key, which is the
    // application's fault, not another machine's.
    const std::string key = ReadAll(m_key);
    WriteAll(m_key, key + "\n");
    EXPECT_EQ(kKeyChanged, Start(machine));
    EXPECT_EQ(stored, ReadAll(m_record));
    WriteAll(m_key, key);

    const std::vector<std::string> damaged = {"", "kelvo1;p=qg9eaD7XKxitZzvI2jAMtQ", stored.substr(0, stored.size() - 1),
                                              stored + ";x", std::string(stored).insert(6, 1, '\0')};
    for (const std::string& record : damaged) {
        WriteAll(m_record, record);
        EXPECT_EQ(kDamaged, Start(machine)) << record;
        EXPECT_EQ(record, ReadAll(m_record));
    }
}

TEST_F(LicensingFlowTest, AKeyOfTheWrongSizeOrNoFileReadsNothing) {
    const Machine machine;
    for (const std::string& key : {std::string(15, 'k'), std::string(KELVO_FINGERPRINT_KEY_MAX + 1, 'k')}) {
        WriteAll(m_key, key);
        EXPECT_EQ(kFailed, Start(machine)) << key.size() << " bytes of key";
        EXPECT_EQ("", ReadAll(m_record)) << "nothing stored";
    }
    std::remove(m_key.c_str());
    EXPECT_EQ(kFailed, Start(machine)) << "no key file";

    WriteAll(m_key, std::string(KELVO_FINGERPRINT_KEY_MIN, 'k'));
    EXPECT_EQ(kSame, Start(machine)) << "the shortest key";
    EXPECT_EQ(kFailed, Start(machine, testing::TempDir())) << "a record that is a folder";
}

}  // namespace
