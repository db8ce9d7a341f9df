// The README's licensing flow in C (its snippet licence.c, taken out of the
// README by the build), run as a host runs it, start after start, on a
// scripted machine that changes between the starts: what it stores, when it
// stores again, and what each verdict and failure makes of the record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exports/kelvo.h"
#include "tests/exports/machine_script.h"

// licence.c's functions: 1 stored, 0 not; 1 the activated machine, 0 not,
// -1 a failure.
extern "C" int Activate(void);
extern "C" int CheckAtStart(int (*confirmAnotherWay)(void));

namespace {

using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;
using kelvo_test::WmiValue;

// What CheckAtStart gives: the activated machine, not it, a failure.
constexpr int kRuns = 1, kRefused = 0, kFailed = -1;

// The answer of the host's other way of confirming (the licence server, the
// user), and how often it was asked.
int g_nAsked = 0;
int Confirms() { return ++g_nAsked, 1; }
int Refuses() { return ++g_nAsked, 0; }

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
    // licence.c keeps app.key and licence.fingerprint in the current folder:
    // a folder of the test's own.
    LicensingFlowTest() {
        char folder[] = "/tmp/licensing_flow.XXXXXX";
        EXPECT_NE(nullptr, mkdtemp(folder));
        m_folder = folder;
        char previous[4096];
        EXPECT_NE(nullptr, getcwd(previous, sizeof previous));
        m_previous = previous;
        EXPECT_EQ(0, chdir(m_folder.c_str()));
        WriteAll(kKey, std::string("32 bytes of the application's ke", 32));
        g_nAsked = 0;
    }
    ~LicensingFlowTest() override {
        std::remove(kKey);
        std::remove(kRecord);
        EXPECT_EQ(0, chdir(m_previous.c_str()));
        EXPECT_EQ(0, rmdir(m_folder.c_str())) << "licence.c left a file of its own in " << m_folder;
    }

    template <typename Flow>
    auto On(const Machine& machine, Flow flow) {
        ScriptedProvider provider;
        Script(provider, machine);
        ScopedProviderInstall install(provider);
        const auto result = flow();
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
        return result;
    }
    int Activation(const Machine& machine) {
        return On(machine, [] { return Activate(); });
    }
    // One start of the host, whose other way confirms or refuses.
    int Start(const Machine& machine, int (*confirm)(void) = Refuses) {
        return On(machine, [confirm] { return CheckAtStart(confirm); });
    }

    // The machine's fingerprint under the flow's key, as the export gives it.
    std::string FingerprintOf(const Machine& machine) {
        const std::string key = ReadAll(kKey);
        return On(machine, [&] {
            std::string text(KELVO_FINGERPRINT_SIZE(machine.macs.size()), '\0');
            KELVO_SIZE cb = static_cast<KELVO_SIZE>(text.size());
            EXPECT_EQ(KELVO_OK, KelvoGetFingerprint(key.data(), static_cast<KELVO_SIZE>(key.size()), &text[0], &cb));
            text.resize(cb);
            return text;
        });
    }

    static constexpr const char* kKey = "app.key";
    static constexpr const char* kRecord = "licence.fingerprint";
    std::string m_folder, m_previous;
};

TEST_F(LicensingFlowTest, ActivationStoresAndEachSameStartStoresAgain) {
    const Machine activated;
    ASSERT_EQ(1, Activation(activated));
    EXPECT_EQ(FingerprintOf(activated), ReadAll(kRecord));
    ASSERT_EQ(kRuns, Start(activated));
    EXPECT_EQ(FingerprintOf(activated), ReadAll(kRecord));

    // Changes one at a time, each stored, so that a machine whose parts are
    // all replaced in turn stays itself.
    Machine changing = activated;
    changing.macs = {"00:1B:21:77:88:99"};
    ASSERT_EQ(kRuns, Start(changing)) << "every adapter replaced";
    EXPECT_EQ(FingerprintOf(changing), ReadAll(kRecord)) << "the same machine's current text is stored";
    changing.diskSerial = "WD-WCC7K1234567";
    ASSERT_EQ(kRuns, Start(changing)) << "the disk swapped";
    changing.machineGuid = u"0f5c0c2e9a1b4d7e8c3f6a5b4c3d2e1f";
    ASSERT_EQ(kRuns, Start(changing)) << "the OS reinstalled";
    EXPECT_EQ(FingerprintOf(changing), ReadAll(kRecord));
    EXPECT_EQ(0, g_nAsked) << "the same machine needs no other way";

    // Had the record stayed as the activation stored it, the changes would
    // have added up to a machine that matches on the system UUID alone.
    WriteAll(kRecord, FingerprintOf(activated));
    EXPECT_EQ(kRefused, Start(changing));
    EXPECT_EQ(1, g_nAsked);
}

TEST_F(LicensingFlowTest, UnsureAsksAndStoresOnlyWhatIsConfirmed) {
    const Machine activated;
    ASSERT_EQ(1, Activation(activated));
    const std::string stored = ReadAll(kRecord);

    Machine userNamespace = activated;
    userNamespace.provedFirstUserNamespace = false;
    EXPECT_EQ(kRefused, Start(userNamespace, Refuses)) << "the machine rebuilt in a user namespace";
    EXPECT_EQ(1, g_nAsked);
    EXPECT_EQ(stored, ReadAll(kRecord)) << "an unsure verdict refused stores nothing";
    EXPECT_EQ(kRuns, Start(userNamespace, Confirms));
    EXPECT_EQ(2, g_nAsked);
    EXPECT_EQ(FingerprintOf(userNamespace), ReadAll(kRecord)) << "confirmed, the current text is stored";
}

TEST_F(LicensingFlowTest, AnotherMachineIsRefusedWithoutAsking) {
    const Machine activated;
    ASSERT_EQ(1, Activation(activated));
    const std::string stored = ReadAll(kRecord);

    Machine newUuid = activated;
    newUuid.systemUuid = "4C4C4544-0042-3510-8052-B4C04F4E4E33";
    Machine elsewhere;
    elsewhere.macs = {"00:1B:21:01:02:03"};
    elsewhere.diskSerial = "S3Z9NB0K999999X";
    elsewhere.systemUuid = "9A1E0B44-2C1D-4E7A-8F3B-0123456789AB";
    elsewhere.machineGuid = u"11111111222233334444555555555555";
    for (const Machine* machine : {&newUuid, &elsewhere}) {
        EXPECT_EQ(kRefused, Start(*machine, Confirms)) << FingerprintOf(*machine);
        EXPECT_EQ(stored, ReadAll(kRecord)) << "another machine's text is not stored";
    }
    EXPECT_EQ(0, g_nAsked) << "another machine is no question";
}

TEST_F(LicensingFlowTest, AnotherKeyOrADamagedRecordIsAFailure) {
    const Machine machine;
    ASSERT_EQ(1, Activation(machine));
    const std::string stored = ReadAll(kRecord);

    // A line end after the record is only a blank.
    WriteAll(kRecord, stored + "\r\n");
    EXPECT_EQ(kRuns, Start(machine));
    EXPECT_EQ(stored, ReadAll(kRecord));

    // The key file gained a line feed: another key, which is the
    // application's fault, not another machine's.
    const std::string key = ReadAll(kKey);
    WriteAll(kKey, key + "\n");
    EXPECT_EQ(kFailed, Start(machine, Confirms));
    EXPECT_EQ(stored, ReadAll(kRecord));
    WriteAll(kKey, key);

    for (const std::string& record : {std::string(), std::string("kelvo1;p=qg9eaD7XKxitZzvI2jAMtQ"),
                                      stored.substr(0, stored.size() - 1), stored + ";x"}) {
        WriteAll(kRecord, record);
        EXPECT_EQ(kFailed, Start(machine, Confirms)) << record;
        EXPECT_EQ(record, ReadAll(kRecord));
    }
    std::remove(kRecord);
    EXPECT_EQ(kFailed, Start(machine, Confirms)) << "no record";
    EXPECT_EQ(0, g_nAsked);
}

TEST_F(LicensingFlowTest, AKeyOfTheWrongSizeStoresNothing) {
    const Machine machine;
    for (const std::string& key : {std::string(15, 'k'), std::string()}) {
        WriteAll(kKey, key);
        EXPECT_EQ(0, Activation(machine)) << key.size() << " bytes of key";
        EXPECT_EQ("", ReadAll(kRecord)) << "nothing stored";
    }
    std::remove(kKey);
    EXPECT_EQ(0, Activation(machine)) << "no key file";
    EXPECT_EQ("", ReadAll(kRecord));

    WriteAll(kKey, std::string(KELVO_FINGERPRINT_KEY_MIN, 'k'));
    EXPECT_EQ(1, Activation(machine)) << "the shortest key";
    EXPECT_EQ(kRuns, Start(machine));
}

}  // namespace
