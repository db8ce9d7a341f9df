/*
 * Runs the kelvo-id command in-process through RunKelvoId and checks its status, standard output
 * and standard error against exact texts. The platform beneath it is a ScriptedProvider: a test
 * describes a machine or a failure, installs the provider, runs the command, then may count the
 * platform steps taken. Two fixtures hold two machines, one for the identity options and one for
 * the fingerprint options. Results that no scripted machine produces come from fake exports handed
 * to the command in a SizedExports. The help text and the manual page are also parsed and held
 * against the same lists of options, JSON members and exit statuses.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cng/cng_hash.h"
#include "tests/exports/machine_script.h"
#include "tests/fakes/scripted_provider.h"
#include "tools/kelvo_id_command.h"
#include "tools/sized_texts.h"

namespace {

using kelvo_test::PlatformStep;
using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;
using kelvo_test::WmiValue;

// The outcome of one run: the value RunKelvoId returned and everything it wrote to its two
// streams. No process is started, so status is a plain return value.
struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

// Takes over the stream and closes it, so a file can be read this way once. The rewind is needed
// both to get back to the first byte and because C requires a repositioning between writing a
// stream and reading it.
std::string ReadAll(FILE* file) {
    std::rewind(file);
    std::string text;
    char chunk[4096];
    // Counted reads keep null bytes in the text. A count of 0 ends the loop, at the end of the
    // file as well as on a read error.
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    std::fclose(file);
    return text;
}

// Runs the command on temporary files standing for its output streams. The arguments come by value
// because the program name is put in front of them, and the caller's list must stay as it was.
// With no exports given, a default SizedExports is used.
CommandRun RunCommand(std::vector<const char*> args,
                      const kelvo_id::SizedExports& exports = kelvo_id::SizedExports()) {
    // Element 0 is the program name, as in main, so {"--mac-list"} gives a count of 2. No null
    // pointer follows the last argument here: the count is what bounds the array.
    args.insert(args.begin(), "kelvo-id");
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    const int status = kelvo_id::RunKelvoId(static_cast<int>(args.size()), args.data(), out, err, exports);
    // The streams are read after the command has returned, when all its text is in them, and
    // ReadAll closes both.
    return CommandRun{status, ReadAll(out), ReadAll(err)};
}

// Two qualifying adapters, a processor and a disk whose id is 52 bytes long,
// so its Base64 text ends in a line feed.
void ScriptMachine(ScriptedProvider& provider) {
    // An adapter takes two objects, a configuration that has IP enabled and the adapter itself
    // with its address. Each round adds one of both, which keeps the two classes in step.
    for (const char* mac : {"02:FC:00:00:00:0A", "02:FC:00:00:00:0B"}) {
        provider.AddObject("Win32_NetworkAdapterConfiguration").Set("IPEnabled", WmiValue::Bool(true));
        provider.AddObject("Win32_NetworkAdapter")
            .Set("Installed", WmiValue::Bool(true))
            .Set("MACAddress", WmiValue::Utf8(mac))
            .Set("AdapterTypeID", WmiValue::Int32(0));
    }
    // These 16 bytes make 24 Base64 characters, and the expected processor text has no line feed
    // after them, unlike the disk's.
    provider.AddObject("Win32_Processor").Set("ProcessorId", WmiValue::Utf8("BFEBFBFF000906E9"));
    provider.AddObject("Win32_DiskDrive")
        .Set("PNPDeviceID", WmiValue::Utf8("SCSI\\DISK&VEN_ATA&PROD_SAMSUNG_SSD\\4&2A1B3C&0&000000"));
    // The firmware strings and the .dockerenv file are what the expected "qemu" and "docker" lines
    // rest on. Changing either means changing kKindLines and the JSON case too.
    kelvo_test::AddFirmware(provider, "QEMU", "Standard PC (i440FX + PIIX, 1996)");
    provider.AddFile(".dockerenv", "");
}

// The machine kind's lines of that machine.
constexpr char kKindLines[] =
    "Virtual machine: qemu\nContainer: docker\nUser namespace: no\nSystem call filter: no\n";

// The Base64 of the 52-byte disk id: 52 is 17 groups of three and one byte over, hence 18 groups,
// 72 characters and a closing "==". The line feed that ends the library's text is left out,
// because the tests spell it differently for plain and JSON output.
constexpr char kDiskBase64[] = "U0NTSVxESVNLJlZFTl9BVEEmUFJPRF9TQU1TVU5HX1NTRFw0JjJBMUIzQyYwJjAwMDAwMA==";

class KelvoIdCommandTest : public ::testing::Test {
protected:
    // The machine is scripted after the provider is installed, and tests go on scripting it in
    // their bodies; what counts is that it is done before the command runs.
    KelvoIdCommandTest() : m_install(m_provider) { ScriptMachine(m_provider); }
    // Must stay declared before m_install: members are built in this order and destroyed in
    // reverse, so the provider exists when it is installed and outlives its installation.
    ScriptedProvider m_provider;
    ScopedProviderInstall m_install;
};

TEST_F(KelvoIdCommandTest, PrintsTheThreeValuesAsLabelledLines) {
    const CommandRun run = RunCommand({});
    EXPECT_EQ(0, run.status);
    // Without --all just the first adapter's address is shown. Of the two line feeds after the
    // disk's Base64, one belongs to the text itself and one ends the output line, which leaves an
    // empty line before the machine kind.
    EXPECT_EQ(std::string("MAC: 02:FC:00:00:00:0A\nProcessor ID: QkZFQkZCRkYwMDA5MDZFOQ==\nDisk drive ID: ") +
                  kDiskBase64 + "\n\n" + kKindLines,
              run.out);
    EXPECT_EQ("", run.err);
}

TEST_F(KelvoIdCommandTest, OptionsChooseTheExportAndTheForm) {
    struct Case {
        std::vector<const char*> args;
        std::string out;
    };
    // --mac-list prints the bare list, joined by ";;;" and without a label. In the JSON case the
    // line feed at the end of the disk's text must come out as the two characters \n, as a raw one
    // is not allowed in a JSON string. With --decode the ids are shown as read and the empty line
    // is gone.
    const Case cases[] = {
        {{"--mac-list"}, "02:FC:00:00:00:0A;;;02:FC:00:00:00:0B\n"},
        {{"--all", "--json"},
         std::string("{\"macList\": \"02:FC:00:00:00:0A;;;02:FC:00:00:00:0B\", \"processorId\": "
                     "\"QkZFQkZCRkYwMDA5MDZFOQ==\", \"diskDriveId\": \"") +
             kDiskBase64 +
             "\\n\", \"virtualMachine\": \"qemu\", \"container\": \"docker\", \"userNamespace\": false, "
             "\"syscallFilter\": false}\n"},
        {{"--decode"},
         std::string("MAC: 02:FC:00:00:00:0A\nProcessor ID: BFEBFBFF000906E9\n"
                     "Disk drive ID: SCSI\\DISK&VEN_ATA&PROD_SAMSUNG_SSD\\4&2A1B3C&0&000000\n") +
             kKindLines},
    };
    // RunCommand works on its own copy of the arguments, so c.args[0] still names the option under
    // test, not the program.
    for (const Case& c : cases) {
        const CommandRun run = RunCommand(c.args);
        EXPECT_EQ(0, run.status) << c.args[0];
        EXPECT_EQ(c.out, run.out) << c.args[0];
    }
}

TEST_F(KelvoIdCommandTest, BadOptionsAreRefusedWithOneLineAndWhereToLook) {
    struct Case {
        std::vector<const char*> args;
        std::string why;
    };
    // An unknown option is reported even when --help follows it, and an empty argument is refused
    // rather than skipped. --mac-list excludes the other options in either order, and the message
    // names the other option, not the one that came second.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--json=1"}, "unknown option '--json=1'"},
        {{"--bogus", "--help"}, "unknown option '--bogus'"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--all", "--json", ""}, "unexpected argument ''"},
        {{"--mac-list", "--json"}, "--mac-list takes no other option (--json given)"},
        {{"--all", "--mac-list"}, "--mac-list takes no other option (--all given)"},
        {{"--mac-list", "--decode"}, "--mac-list takes no other option (--decode given)"},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunCommand(c.args);
        EXPECT_EQ(kelvo_id::kExitUsage, run.status) << c.why;
        EXPECT_EQ("", run.out) << c.why;
        EXPECT_EQ("kelvo-id: " + c.why + "\nTry 'kelvo-id --help'.\n", run.err);
    }
    // One provider serves all the cases, so a single count after the loop covers every run.
    EXPECT_EQ(0, m_provider.CountOf(PlatformStep::CoInitialize)) << "a bad option runs nothing";
}

TEST_F(KelvoIdCommandTest, HelpIsPrintedWhateverElseIsGiven) {
    const CommandRun help = RunCommand({"--help"});
    EXPECT_EQ(0, help.status);
    // Position 0 means that the text starts with the usage line; a mere mention further down would
    // not do.
    EXPECT_EQ(0u, help.out.find("usage: kelvo-id"));
    EXPECT_EQ(help.out, RunCommand({"--json", "-h"}).out);
    // --mac-list with --all is refused on its own, so this shows that help is answered before the
    // combination is checked.
    EXPECT_EQ(help.out, RunCommand({"--mac-list", "--all", "--help"}).out);
    EXPECT_EQ(0, m_provider.CountOf(PlatformStep::CoInitialize));
}

// The JSON members a host reads, by name: stable, and each in the manual
// page. A later version may add members, never rename or drop one.
TEST_F(KelvoIdCommandTest, JsonMemberNamesAreTheDocumentedOnes) {
    // Collects the union over several runs, as no single run prints every member: the --all form
    // has macList where the plain one has mac, and the decoded names need --decode.
    std::set<std::string> names;
    for (const std::vector<const char*>& args : std::vector<std::vector<const char*>>{
             {"--json"}, {"--json", "--all"}, {"--json", "--decode"}}) {
        // Kept in a variable, like the regex below, because sregex_iterator refers to both while
        // it walks; temporaries would be gone after the first step.
        const std::string out = RunCommand(args).out;
        // The colon and space after the closing quote tell a name from a value: in "container":
        // "docker" the first word is taken and the second is not.
        const std::regex member("\"(\\w+)\": ");
        for (std::sregex_iterator it(out.begin(), out.end(), member), end; it != end; ++it) names.insert((*it)[1]);
    }
    // Compared for equality, so a member added to the output fails here until it is added to this
    // set, and then to the manual page as well.
    const std::set<std::string> documented = {"mac",       "macList",           "processorId",
                                              "processorIdDecoded", "diskDriveId", "diskDriveIdDecoded",
                                              "virtualMachine",     "container",   "userNamespace",
                                              "syscallFilter"};
    EXPECT_EQ(documented, names);
    std::ifstream file(KELVO_ID_MANUAL_PAGE);
    std::stringstream page;
    page << file.rdbuf();
    // If the page has no JSON heading, find gives npos and substr throws, which fails the test.
    const std::string json = page.str().substr(page.str().find(".SH JSON"));
    for (const std::string& name : documented) {
        // The line end in the pattern makes the whole name count: ".B mac" alone would also be
        // found in ".B macList".
        EXPECT_NE(std::string::npos, json.find(".B " + name + "\n")) << name << " is not in the manual page";
    }
}

TEST_F(KelvoIdCommandTest, NoConnectionIsOneLineOnStderrAndAFailingStatus) {
    // The refusal stays in force for both runs of the loop. The status is written as the number 1,
    // which pins the value itself and not just the constant's name.
    m_provider.FailConnectServer(WBEM_E_ACCESS_DENIED);
    for (const char* option : {"--mac-list", "--all"}) {
        const CommandRun run = RunCommand({option});
        EXPECT_EQ(1, run.status) << option;
        EXPECT_EQ("", run.out) << option;
        EXPECT_EQ("kelvo-id: could not open a WMI connection on this thread\n", run.err) << option;
    }
}

TEST_F(KelvoIdCommandTest, EachFailureOfTheLibraryHasItsExitStatus) {
    // One failure: script is applied on top of the complete machine, so the fault it adds is the
    // one thing that differs from a run that succeeds.
    struct Case {
        const char* name;
        std::function<void(ScriptedProvider&)> script;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"access denied", [](ScriptedProvider& p) { p.FailConnectServer(WBEM_E_ACCESS_DENIED); },
         kelvo_id::kExitNoConnection, "kelvo-id: could not open a WMI connection on this thread\n"},
        {"a service that hangs", [](ScriptedProvider& p) { p.StallConnectServer(); }, kelvo_id::kExitTimeout,
         "kelvo-id: WMI did not answer within the library's deadline\n"},
        {"a query that hangs", [](ScriptedProvider& p) { p.StallNext("Win32_DiskDrive", 1); },
         kelvo_id::kExitTimeout, "kelvo-id: WMI did not answer within the library's deadline\n"},
        {"no memory in the service", [](ScriptedProvider& p) { p.FailConnectServer(WBEM_E_OUT_OF_MEMORY); },
         kelvo_id::kExitOutOfMemory, "kelvo-id: memory ran out\n"},
        {"a query the service fails", [](ScriptedProvider& p) { p.FailNext("Win32_DiskDrive", 1, WBEM_E_FAILED); },
         kelvo_id::kExitQueryFailed,
         "kelvo-id: WMI refused or failed a query: a fact of this machine could not be read\n"},
        {"a firmware class refused", [](ScriptedProvider& p) { p.FailExecQuery("Win32_BIOS", WBEM_E_ACCESS_DENIED); },
         kelvo_id::kExitQueryFailed, "kelvo-id: WMI refused or failed a query: a fact of this machine could not be read\n"},
    };
    for (const Case& c : cases) {
        // Each case gets its own provider, so that a failure scripted for one does not reach the
        // next. It is installed while the fixture's provider is still installed, and its own
        // installation ends with the round.
        ScriptedProvider provider;
        ScriptMachine(provider);
        c.script(provider);
        ScopedProviderInstall install(provider);
        const CommandRun run = RunCommand({"--all"});
        EXPECT_EQ(c.status, run.status) << c.name;
        // Holds also where just the disk or firmware query fails: a run that cannot read every
        // fact prints none of them.
        EXPECT_EQ("", run.out) << c.name;
        EXPECT_EQ(c.err, run.err) << c.name;
        // A failure part of the way through must still release what had been acquired by then; the
        // journal is printed to show what was left.
        EXPECT_TRUE(provider.NothingHeld()) << c.name << "\n" << provider.JournalText();
    }
}

TEST_F(KelvoIdCommandTest, AsksForTheSizesThenReadsTextsOfAnyLength) {
    // Far more adapters than the old fixed buffers of the command assumed a
    // machine would ever have room for in one line.
    ScriptedProvider provider;
    std::vector<kelvo_test::ScriptedAdapter> adapters;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        // Seventeen characters of address and the terminating null.
        char mac[18];
        // The adapter's number goes into the last two octets, high byte first, so all 300
        // addresses differ: number 299 ends in 01:2B. The joined text is 300 times 17 characters
        // plus 299 separators of 3, or 5997 characters.
        std::snprintf(mac, sizeof mac, "02:FC:00:00:%02X:%02X", i / 256, i % 256);
        adapters.push_back({mac});
        expected += (i == 0 ? "" : ";;;") + std::string(mac);
    }
    kelvo_test::AddAdapters(provider, adapters);
    ScopedProviderInstall install(provider);

    const CommandRun run = RunCommand({"--mac-list"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(expected + "\n", run.out);
    EXPECT_EQ(2, provider.CountOf(PlatformStep::ConnectServer)) << "one call for the sizes, one for the texts";
}

TEST_F(KelvoIdCommandTest, CallsAgainWhenTheIdentityGrowsBetweenCalls) {
    // An adapter comes up after kelvo-id asked for the sizes: the texts no
    // longer fit the buffers it made, and the next call has room for them.
    m_provider.Answer(PlatformStep::ConnectServer, S_OK).OnOccurrence(2).Running([this] {
        kelvo_test::AddAdapters(m_provider, {{"02:FC:00:00:00:0C"}});
    });
    const CommandRun run = RunCommand({"--all"});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(0u, run.out.find("MAC: 02:FC:00:00:00:0A;;;02:FC:00:00:00:0B;;;02:FC:00:00:00:0C\n")) << run.out;
    EXPECT_EQ(4, m_provider.CountOf(PlatformStep::ConnectServer)) << "three for the identity, one for its kind";
}

// Exports that stand in for the library where no machine can make it answer
// so: sizes that grow on every call, refused arguments, a result kelvo.h does
// not name.
int g_fakeCalls = 0;

// Reports 38 on the first call, 58 on the second and 78 on the third, so a buffer made to the last
// size is 20 short each time. The call count feeds the size, which is why the test must zero it
// before each case.
int KELVO_CALL MacListThatKeepsGrowing(char*, KELVO_SIZE* pcbMacList) {
    ++g_fakeCalls;
    *pcbMacList = static_cast<KELVO_SIZE>(18 + 20 * g_fakeCalls);
    return KELVO_E_BUFFER_TOO_SMALL;
}

// Leaves the size untouched, so the result alone has to stop the command.
int KELVO_CALL MacListRefused(char*, KELVO_SIZE*) {
    ++g_fakeCalls;
    return KELVO_E_INVALID_ARGUMENT;
}

// The number comes back in the expected message, which proves that the command reports the value
// it got.
int KELVO_CALL MacListWithAnUnknownResult(char*, KELVO_SIZE*) {
    ++g_fakeCalls;
    return 42;
}

// Uses no fixture: the fake list export answers in place of a machine.
TEST(KelvoIdExitStatus, ResultsNoMachineGivesHaveTheirStatusToo) {
    struct Case {
        // Taking the type from the real export makes the compiler reject a fake whose parameters
        // or calling convention do not match it.
        decltype(&GetMacIDBuf) macList;
        int status;
        const char* err;
        // How often the export must be called: a buffer that is too small is tried again up to
        // kMaxSizedCalls times, any other failure ends the run after one call.
        int calls;
    };
    const Case cases[] = {
        {&MacListThatKeepsGrowing, kelvo_id::kExitKeptGrowing,
         "kelvo-id: the identity grew between each of kelvo-id's calls\n", kelvo_id::kMaxSizedCalls},
        {&MacListRefused, kelvo_id::kExitInvalidArgument, "kelvo-id: the library refused kelvo-id's arguments\n", 1},
        {&MacListWithAnUnknownResult, kelvo_id::kExitUnknownResult,
         "kelvo-id: the library gave the unknown result 42\n", 1},
    };
    for (const Case& c : cases) {
        g_fakeCalls = 0;
        // Starts from the defaults and replaces the list export alone, the one --mac-list asks.
        kelvo_id::SizedExports exports;
        exports.macList = c.macList;
        const CommandRun run = RunCommand({"--mac-list"}, exports);
        EXPECT_EQ(c.status, run.status) << c.err;
        EXPECT_EQ("", run.out) << c.err;
        EXPECT_EQ(c.err, run.err);
        EXPECT_EQ(c.calls, g_fakeCalls) << c.err;
    }
}

TEST_F(KelvoIdCommandTest, AnOutputThatCannotBeWrittenFails) {
    // Writes to /dev/full fail for want of space. This short output fits stdio's buffer, so the
    // failure shows up at a flush: the command has to flush and check before it returns, not leave
    // it to the fclose below.
    FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "this machine has no /dev/full";
    FILE* err = std::tmpfile();
    const char* argv[] = {"kelvo-id", "--all"};
    EXPECT_EQ(kelvo_id::kExitWriteFailed, kelvo_id::RunKelvoId(2, argv, full, err));
    std::fclose(full);
    EXPECT_EQ("kelvo-id: could not write the output\n", ReadAll(err));
}

TEST_F(KelvoIdCommandTest, VersionIsOneLineAndRunsNothing) {
    const CommandRun run = RunCommand({"--version"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(std::string("kelvo-id ") + KELVO_PROJECT_VERSION + "\n", run.out);
    EXPECT_EQ(0, m_provider.CountOf(PlatformStep::CoInitialize));

    // A library of another version than kelvo-id's says so.
    kelvo_id::SizedExports exports;
    // The library's version is printed just when it differs from the command's own; the run above,
    // with the default exports, shows no parenthesis.
    exports.version = [] { return "9.8.7.6"; };
    EXPECT_EQ(std::string("kelvo-id ") + KELVO_PROJECT_VERSION + " (library 9.8.7.6)\n",
              RunCommand({"--version"}, exports).out);
}

// The exit statuses a text lists: "  N  meaning" lines of --help, ".B N"
// items of the manual page's EXIT STATUS section.
std::set<int> HelpStatuses(const std::string& help) {
    std::set<int> statuses;
    // A help text without this heading makes substr throw, which fails the calling test.
    std::istringstream lines(help.substr(help.find("Exit status:")));
    std::string line;
    while (std::getline(lines, line)) {
        // Starts behind the two spaces of indentation and moves past the digits. The cast is
        // needed because isdigit is undefined for negative char values.
        size_t end = 2;
        while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
        // For "  12  text" end stops at 4 and the number is the two characters from position 2. An
        // indented option line leaves end at 2 and is passed over, as is a line with nothing after
        // its number.
        if (line.compare(0, 2, "  ") == 0 && end > 2 && end < line.size() && line[end] == ' ') {
            statuses.insert(std::stoi(line.substr(2, end - 2)));
        }
    }
    return statuses;
}

std::set<int> ManualPageStatuses(const std::string& page) {
    std::set<int> statuses;
    // A page without the section gives an empty set, so the comparison fails and shows every
    // status as absent.
    const size_t section = page.find(".SH EXIT STATUS");
    if (section == std::string::npos) return statuses;
    // Searching from one character further on avoids finding the same heading again. If this is
    // the last section, end is npos and substr simply takes the rest of the page.
    const size_t end = page.find(".SH ", section + 1);
    std::istringstream lines(page.substr(section, end - section));
    std::string line;
    bool item = false;
    while (std::getline(lines, line)) {
        if (item && line.compare(0, 3, ".B ") == 0) statuses.insert(std::stoi(line.substr(3)));
        // Remembers whether the line just read was .TP, so that a .B line counts as a status
        // directly after one and bold text elsewhere in the section is not parsed as a number.
        item = line == ".TP";
    }
    return statuses;
}

TEST_F(KelvoIdCommandTest, HelpAndManualPageListTheSameOptionsAndExitStatuses) {
    const std::string help = RunCommand({"--help"}).out;
    std::ifstream file(KELVO_ID_MANUAL_PAGE);
    ASSERT_TRUE(file) << KELVO_ID_MANUAL_PAGE;
    std::stringstream page;
    page << file.rdbuf();

    // A new exit status has to be added here, in the help and in the manual page together. Two
    // constants sharing one number would collapse into a single entry.
    const std::set<int> all = {kelvo_id::kExitOk,         kelvo_id::kExitNoConnection,    kelvo_id::kExitUsage,
                               kelvo_id::kExitTimeout,    kelvo_id::kExitOutOfMemory,     kelvo_id::kExitKeptGrowing,
                               kelvo_id::kExitInvalidArgument, kelvo_id::kExitUnknownResult, kelvo_id::kExitWriteFailed,
                               kelvo_id::kExitQueryFailed, kelvo_id::kExitAnotherMachine, kelvo_id::kExitHashFailed, kelvo_id::kExitInternal,
                               kelvo_id::kExitUnsure, kelvo_id::kExitKeyMismatch, kelvo_id::kExitNotAFingerprint};
    EXPECT_EQ(all, HelpStatuses(help));
    EXPECT_EQ(all, ManualPageStatuses(page.str()));
    for (const char* option : {"--all", "--json", "--decode", "--mac-list", "--fingerprint", "--compare",
                               "--key-file", "--help", "--version"}) {
        EXPECT_NE(std::string::npos, help.find(option)) << option;
        std::string troff;
        // The page writes a hyphen as \-, so --key-file is looked for as \-\-key\-file.
        for (const char* c = option; *c != '\0'; ++c) troff += *c == '-' ? "\\-" : std::string(1, *c);
        EXPECT_NE(std::string::npos, page.str().find(troff)) << option;
    }
}


// ---- The fingerprint ----

// The machine of the format table's row "a Windows machine without a
// system UUID" (tests/fingerprint), whose text under the key "k" Python
// worked out.
// A machine whose firmware gave no system UUID, read in the machine's first
// user namespace.
void ScriptFingerprintMachine(ScriptedProvider& provider) {
    // The first octet, 00, has the locally administered bit clear, whereas the 02 of the other
    // machine's adapters sets it. The part this feeds is labelled "universal MACs".
    kelvo_test::AddAdapters(provider, {{"00:15:5D:01:02:03"}});
    kelvo_test::AddProcessors(provider, {"BFEBFBFF000906EA"});
    provider.AddObject("Win32_DiskDrive")
        .Set("PNPDeviceID", WmiValue::Utf8("SCSI\\DISK&VEN_WDC&PROD_WD40EFRX\\WD-WCC7K1234567"))
        .Set("SerialNumber", WmiValue::Utf8("WD-WCC7K1234567"));
    // A UUID of all Fs stands for one the firmware never set, and the expected fingerprint has no
    // part for it.
    provider.AddObject("Win32_ComputerSystemProduct")
        .Set("UUID", WmiValue::Utf8("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"));
    // Both classes exist but have no objects, so they contribute no part either.
    provider.DeclareClass("Win32_BaseBoard");
    provider.DeclareClass("Win32_BIOS");
    kelvo_test::AddProvedProcess(provider);
    provider.SetRegistryValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography", "MachineGuid",
                              u"B7E0F8A2-3C4D-4E5F-8A9B-0C1D2E3F4A5B");
}

// Its fingerprint under the key "sixteen byte key" (fingerprint_method.py).
constexpr char kFingerprint[] =
    "kelvo2;k=tvLs97WLZTBugOqI8G0e6A;m=KC3U0SJNWORS0uCSvJQMPA;p=-it-g2fAYJcQSlllvWxSyA;d=MVgZu-rNKyEQKghyTKEfxA;"
    "o=Of1myZiGtCzI1ffdJyDWSg";

// A key file of the test's own, removed at the end.
class KeyFile {
public:
    // The process id keeps test programs running side by side apart, and the counter keeps several
    // key files within one test apart.
    explicit KeyFile(const std::string& bytes)
        : m_path(testing::TempDir() + "kelvo-id-key-" + std::to_string(::getpid()) + "-" + std::to_string(++s_made)) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
        // before anyone asks for the path. Binary mode keeps them exactly as given.
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    ~KeyFile() { std::remove(m_path.c_str()); }
    // Points into the object, so a KeyFile must outlive the argument lists that hold its path.
    const char* Path() const { return m_path.c_str(); }

private:
    static int s_made;
    std::string m_path;
};
int KeyFile::s_made = 0;

class KelvoIdFingerprintTest : public ::testing::Test {
protected:
    KelvoIdFingerprintTest() : m_install(m_provider) { ScriptFingerprintMachine(m_provider); }
    // Checks the fixture's own provider after each test; tests that install another one are not
    // covered by this for that provider.
    void TearDown() override { EXPECT_TRUE(m_provider.NothingHeld()) << m_provider.JournalText(); }

    ScriptedProvider m_provider;
    ScopedProviderInstall m_install;
    // Exactly 16 bytes, the shortest key the command accepts, and with no line end, which would
    // count as part of the key.
    KeyFile m_key{"sixteen byte key"};
};

TEST_F(KelvoIdFingerprintTest, PrintsTheFingerprintUnderTheKeyFilesBytes) {
    const CommandRun run = RunCommand({"--fingerprint", "--key-file", m_key.Path()});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(std::string(kFingerprint) + "\n", run.out);
    EXPECT_EQ("", run.err);
}

TEST_F(KelvoIdFingerprintTest, PrintsTheFingerprintAsJson) {
    const CommandRun run = RunCommand({"--fingerprint", "--json", "--key-file", m_key.Path()});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(std::string("{\"fingerprint\": \"") + kFingerprint + "\"}\n", run.out);
}

TEST_F(KelvoIdFingerprintTest, ComparesAStoredFingerprintAndExitsWithTheVerdict) {
    // One stored text and the full outcome of comparing it with the fixture's machine. A verdict
    // goes to standard output even when its status is not 0; a text that cannot be compared gives
    // just an error.
    struct Case {
        const char* name;
        std::string stored;
        std::string out;
        int status;
        std::string err;
    };
    // The machine with another adapter and another disk; the machine under
    // another key.
    const std::string kMoved =
        "kelvo2;k=tvLs97WLZTBugOqI8G0e6A;m=QjM0JEE4zh_2N9e7Ug7zaw;p=-it-g2fAYJcQSlllvWxSyA;d=dU5mNffe1Fn1mKjWhQgpvA;"
        "o=Of1myZiGtCzI1ffdJyDWSg";
    // The k field differs as well as the parts, which is how a changed key is told from a changed
    // machine: there is no verdict, but a status of its own.
    const std::string kOtherKey =
        "kelvo2;k=Ye_E96oO6U-hEFXagqO_mA;m=uJ5XAVXkYLhN9gQ4SB-LYQ;p=Rb8nvI6Z0yrT3yy4kvLWwg;d=kAJJbvtXWPBEELcnw40qPw;"
        "o=qNAnBWPjyORCST4r37kZfA";
    const std::string kSameLines =
        "m universal MACs: matches\np processor: matches\nd disk serial: matches\no OS machine id: matches\n"
        "verdict: same (3 identifying parts (m d o) match)\n";
    // The weight of a part depends on the flags. With adapter and disk replaced, o still
    // identifies and alone gives "unsure". Where the stored text carries f=c, the same o merely
    // confirms, and it takes p and o together to reach "unsure" instead of "other".
    const Case kCases[] = {
        {"this machine", kFingerprint, kSameLines, 0, ""},
        // kelvo-id's own output, with the line end Windows writes.
        {"this machine, as kelvo-id wrote it", std::string(kFingerprint) + "\r\n", kSameLines, 0, ""},
        {"its adapter and disk replaced", kMoved,
         "m universal MACs: differs\np processor: matches\nd disk serial: differs\no OS machine id: matches\n"
         "verdict: unsure (1 identifying part (o) matches)\n",
         kelvo_id::kExitUnsure, ""},
        {"a machine with no part", "kelvo2;k=tvLs97WLZTBugOqI8G0e6A",
         "m universal MACs: only now\np processor: only now\nd disk serial: only now\no OS machine id: only now\n"
         "verdict: other (no identifying part matches, and fewer than two confirming parts do)\n",
         kelvo_id::kExitAnotherMachine, ""},
        {"read in a container", "kelvo2;k=tvLs97WLZTBugOqI8G0e6A;f=c;p=-it-g2fAYJcQSlllvWxSyA;o=Of1myZiGtCzI1ffdJyDWSg",
         "m universal MACs: only now\np processor: matches\nd disk serial: only now\no OS machine id: matches\n"
         "flags: c stored, none now\nverdict: unsure (no identifying part matches; 2 confirming parts (p o) do)\n",
         kelvo_id::kExitUnsure, ""},
        {"another key", kOtherKey, "", kelvo_id::kExitKeyMismatch,
         "kelvo-id: the stored fingerprint was made with another key: the application's key changed\n"},
        {"not a fingerprint", "kelvo2;", "", kelvo_id::kExitNotAFingerprint,
         "kelvo-id: the stored text is not a fingerprint Kelvo makes\n"},
        {"a fingerprint of the earlier format", "kelvo1;p=aprYRVP17vZFcmYsGEidMA", "", kelvo_id::kExitNotAFingerprint,
         "kelvo-id: the stored text is not a fingerprint Kelvo makes\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = RunCommand({"--compare", c.stored.c_str(), "--key-file", m_key.Path()});
        EXPECT_EQ(c.status, run.status);
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ(c.err, run.err);
    }
    // The JSON form exits with the same verdict status as the text form. It names both flag
    // members even when they are empty, where the text form prints no flags line.
    const CommandRun json = RunCommand({"--compare", kMoved.c_str(), "--json", "--key-file", m_key.Path()});
    EXPECT_EQ(kelvo_id::kExitUnsure, json.status);
    EXPECT_EQ("{\"parts\": {\"m\": \"differs\", \"p\": \"matches\", \"d\": \"differs\", \"o\": \"matches\"}, "
              "\"storedFlags\": \"\", \"currentFlags\": \"\", \"verdict\": \"unsure\", "
              "\"rule\": \"1 identifying part (o) matches\"}\n",
              json.out);
}

TEST_F(KelvoIdFingerprintTest, BadOptionsAndKeyFilesRunNothing) {
    const KeyFile empty("");
    // Lengths just outside the limits are refused, and the greatest permitted one is tried at the
    // end of the test.
    const KeyFile tooShort(std::string(KELVO_FINGERPRINT_KEY_MIN - 1, 'k'));
    const KeyFile longest(std::string(KELVO_FINGERPRINT_KEY_MAX, 'k'));
    const KeyFile tooLong(std::string(KELVO_FINGERPRINT_KEY_MAX + 1, 'k'));
    const std::string missing = testing::TempDir() + "kelvo-id-no-such-key";
    struct Case {
        std::vector<const char*> args;
        std::string err;  // the first line of the message
    };
    const std::string kTogether =
        "kelvo-id: --fingerprint or --compare STORED goes with --key-file FILE, and with no other option but --json\n";
    // Either action needs a key file, a key file needs an action, and the two actions exclude each
    // other. An option at the end of the line with its value left off gets a message of its own.
    const Case kCases[] = {
        {{"--fingerprint"}, kTogether},
        {{"--key-file", m_key.Path()}, kTogether},
        {{"--compare", kFingerprint}, kTogether},
        {{"--fingerprint", "--compare", kFingerprint, "--key-file", m_key.Path()}, kTogether},
        {{"--fingerprint", "--decode", "--key-file", m_key.Path()}, kTogether},
        {{"--compare", kFingerprint, "--all", "--key-file", m_key.Path()}, kTogether},
        {{"--fingerprint", "--key-file"}, "kelvo-id: --key-file needs a value\n"},
        {{"--compare"}, "kelvo-id: --compare needs a value\n"},
        {{"--fingerprint", "--key-file", empty.Path()},
         std::string("kelvo-id: the key file '") + empty.Path() + "' must hold 16 to 1024 bytes\n"},
        {{"--fingerprint", "--key-file", tooShort.Path()},
         std::string("kelvo-id: the key file '") + tooShort.Path() + "' must hold 16 to 1024 bytes\n"},
        {{"--fingerprint", "--key-file", tooLong.Path()},
         std::string("kelvo-id: the key file '") + tooLong.Path() + "' must hold 16 to 1024 bytes\n"},
        {{"--fingerprint", "--key-file", missing.c_str()},
         "kelvo-id: cannot read the key file '" + missing + "': No such file or directory\n"},
    };
    for (const Case& c : kCases) {
        const CommandRun run = RunCommand(c.args);
        EXPECT_EQ(kelvo_id::kExitUsage, run.status) << c.err;
        EXPECT_EQ("", run.out) << c.err;
        // Keeps the first line with its line end. If there were none, npos + 1 wraps to 0 and the
        // empty text fails the comparison.
        EXPECT_EQ(c.err, run.err.substr(0, run.err.find('\n') + 1));
    }
    EXPECT_EQ(0, m_provider.CountOf(PlatformStep::CoInitialize)) << "a bad option runs nothing";

    // Runs after the count above, because this key is accepted and the command goes on to read the
    // machine.
    const CommandRun run = RunCommand({"--fingerprint", "--key-file", longest.Path()});
    EXPECT_EQ(0, run.status) << run.err;
}

TEST_F(KelvoIdFingerprintTest, TheFingerprintsFailuresHaveTheirStatuses) {
    struct Case {
        const char* name;
        std::function<void(ScriptedProvider&)> script;
        int status;
        const char* err;
    };
    const Case kCases[] = {
        {"a query refused",
         [](ScriptedProvider& p) { p.FailExecQuery("Win32_ComputerSystemProduct", WBEM_E_FAILED); },
         kelvo_id::kExitQueryFailed,
         "kelvo-id: WMI refused or failed a query: a fact of this machine could not be read\n"},
        {"no HMAC", [](ScriptedProvider& p) { p.Answer(PlatformStep::BCryptOpenAlgorithmProvider, STATUS_NOT_FOUND); },
         kelvo_id::kExitHashFailed, "kelvo-id: the platform's cryptography could not compute the fingerprint\n"},
    };
    for (const Case& c : kCases) {
        // Both actions have to compute the current fingerprint, so both must report the same
        // failure; --compare must not turn it into a verdict.
        for (const char* option : {"--fingerprint", "--compare"}) {
            ScriptedProvider provider;
            ScriptFingerprintMachine(provider);
            c.script(provider);
            ScopedProviderInstall install(provider);
            std::vector<const char*> args = {option};
            // The stored text has to follow --compare directly, as its value, so it is added
            // before the key file's arguments.
            if (std::string(option) == "--compare") args.push_back(kFingerprint);
            args.insert(args.end(), {"--key-file", m_key.Path()});
            const CommandRun run = RunCommand(args);
            EXPECT_EQ(c.status, run.status) << c.name << " " << option;
            EXPECT_EQ("", run.out) << c.name;
            EXPECT_EQ(c.err, run.err) << c.name;
        }
    }
}

}  // namespace
