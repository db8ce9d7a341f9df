#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/scripted_provider.h"
#include "tools/kelvo_id_command.h"

namespace {

using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;
using kelvo_test::WmiValue;

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

std::string ReadAll(FILE* file) {
    std::rewind(file);
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    std::fclose(file);
    return text;
}

CommandRun RunCommand(std::vector<const char*> args) {
    args.insert(args.begin(), "kelvo-id");
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    const int status = kelvo_id::RunKelvoId(static_cast<int>(args.size()), args.data(), out, err);
    return CommandRun{status, ReadAll(out), ReadAll(err)};
}

// Two qualifying adapters, a processor and a disk whose id is 52 bytes long,
// so its Base64 text ends in a line feed.
void ScriptMachine(ScriptedProvider& provider) {
    for (const char* mac : {"02:FC:00:00:00:0A", "02:FC:00:00:00:0B"}) {
        provider.AddObject("Win32_NetworkAdapterConfiguration").Set("IPEnabled", WmiValue::Bool(true));
        provider.AddObject("Win32_NetworkAdapter")
            .Set("Installed", WmiValue::Bool(true))
            .Set("MACAddress", WmiValue::Utf8(mac))
            .Set("AdapterTypeID", WmiValue::Int32(0));
    }
    provider.AddObject("Win32_Processor").Set("ProcessorId", WmiValue::Utf8("BFEBFBFF000906E9"));
    provider.AddObject("Win32_DiskDrive")
        .Set("PNPDeviceID", WmiValue::Utf8("SCSI\\DISK&VEN_ATA&PROD_SAMSUNG_SSD\\4&2A1B3C&0&000000"));
}

constexpr char kDiskBase64[] = "U0NTSVxESVNLJlZFTl9BVEEmUFJPRF9TQU1TVU5HX1NTRFw0JjJBMUIzQyYwJjAwMDAwMA==";

class KelvoIdCommandTest : public ::testing::Test {
protected:
    KelvoIdCommandTest() : m_install(m_provider) { ScriptMachine(m_provider); }
    ScriptedProvider m_provider;
    ScopedProviderInstall m_install;
};

TEST_F(KelvoIdCommandTest, PrintsTheThreeValuesAsLabelledLines) {
    const CommandRun run = RunCommand({});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(std::string("MAC: 02:FC:00:00:00:0A\nProcessor ID: QkZFQkZCRkYwMDA5MDZFOQ==\nDisk drive ID: ") +
                  kDiskBase64 + "\n\n",
              run.out);
    EXPECT_EQ("", run.err);
}

TEST_F(KelvoIdCommandTest, OptionsChooseTheExportAndTheForm) {
    struct Case {
        std::vector<const char*> args;
        std::string out;
    };
    const Case cases[] = {
        {{"--mac-list"}, "02:FC:00:00:00:0A;;;02:FC:00:00:00:0B\n"},
        {{"--all", "--json"},
         std::string("{\"mac\": \"02:FC:00:00:00:0A;;;02:FC:00:00:00:0B\", \"processorId\": "
                     "\"QkZFQkZCRkYwMDA5MDZFOQ==\", \"diskDriveId\": \"") +
             kDiskBase64 + "\\n\"}\n"},
        {{"--decode"},
         "MAC: 02:FC:00:00:00:0A\nProcessor ID: BFEBFBFF000906E9\n"
         "Disk drive ID: SCSI\\DISK&VEN_ATA&PROD_SAMSUNG_SSD\\4&2A1B3C&0&000000\n"},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunCommand(c.args);
        EXPECT_EQ(0, run.status) << c.args[0];
        EXPECT_EQ(c.out, run.out) << c.args[0];
    }
}

TEST_F(KelvoIdCommandTest, HelpAndBadOptions) {
    const CommandRun help = RunCommand({"--help"});
    EXPECT_EQ(0, help.status);
    for (const char* option : {"--all", "--json", "--decode", "--mac-list", "--help"}) {
        EXPECT_NE(std::string::npos, help.out.find(option)) << option;
    }
    const CommandRun bad = RunCommand({"--bogus"});
    EXPECT_EQ(2, bad.status);
    EXPECT_EQ("", bad.out);
    EXPECT_NE(std::string::npos, bad.err.find("unknown option '--bogus'"));
    EXPECT_EQ(0, m_provider.CountOf(kelvo_test::PlatformStep::CoInitialize)) << "a bad option runs nothing";
}

TEST_F(KelvoIdCommandTest, NoConnectionIsOneLineOnStderrAndAFailingStatus) {
    m_provider.FailConnectServer(WBEM_E_ACCESS_DENIED);
    for (const char* option : {"--mac-list", "--all"}) {
        const CommandRun run = RunCommand({option});
        EXPECT_EQ(1, run.status) << option;
        EXPECT_EQ("", run.out) << option;
        EXPECT_EQ("kelvo-id: could not open a WMI connection on this thread\n", run.err) << option;
    }
}

}  // namespace
