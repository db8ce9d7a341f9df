// The stand-in's other services answered by the machine provider from a
// machine tree: the registry values the library reads, the files of the
// tree as the machine-kind signals look at them, and CPUID leaves.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine_platform.h"
#include "platform/provider/machine_provider.h"
#include "platform/registry/registry_read.h"
#include "tests/provider/child_process.h"
#include "tests/provider/machine_tree.h"
#include "tests/fakes/scripted_provider.h"

namespace kelvo_test {
namespace {

using kelvo_com::MachineFileAnswer;
using kelvo_com::MachineFileLook;
using kelvo_com::MachineFileOutcome;
using kelvo_com::MachineFileRequest;

// Plants files in a machine tree, points a provider at that tree and checks what the registry,
// file and CPUID reads give back. Those calls take no provider argument, so each test depends on a
// provider being installed for as long as it asks; the last test installs none and compares with
// the processor itself. In the fixture the provider is installed before the files are planted, and
// a file only has to be there by the time of the read. Outcomes that need a process without
// descriptors or with fewer rights are produced in a child and come back as an int.
const char16_t kCryptography[] = u"SOFTWARE\\Microsoft\\Cryptography";
// Has 32 characters, which the length limits of 31 and 64 further down rely on.
const char kMachineId[] = "4f0a9d3c6b2e4a1f8c7d5e3b2a190817";

// MachineGuid as the library reads it, in the 64-bit view.
RegistryRead ReadMachineGuid(std::string* text) {
    RegistryString value;
    // The limit of 4096 is far above the 33 characters of the longest value found here, so no row
    // is refused by this argument.
    const RegistryRead read =
        ReadRegistryText(HKEY_LOCAL_MACHINE, kCryptography, u"MachineGuid", KEY_WOW64_64KEY, 4096, &value);
    // Whatever the caller's string held is dropped even when the read fails, so a row that expects
    // no value can compare with an empty text.
    text->clear();
    // Narrows each code unit by itself. One of 0x80 or more becomes a question mark, so it cannot
    // pass for the ASCII text a row expects.
    for (char16_t c : value) *text += c < 0x80 ? static_cast<char>(c) : '?';
    return read;
}

class MachineServices : public ::testing::Test {
protected:
    // The order of these three members matters: the provider is built from the tree's root and the
    // install from the provider. Destruction runs the other way, so the install ends while its
    // provider still exists.
    MachineTree tree;
    // The CPUID table is empty because these tests ask only for registry values and files.
    kelvo_com::MachineProvider provider{tree.Root(), FixedCpuid({})};
    ScopedProviderInstall install{provider};
};

// ---- The registry ----

struct MachineIdRow {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path, bytes ("/" at the end: a folder)
    RegistryRead expected;
    // Empty both for an empty value and for no value at all; only the expected result tells those
    // two apart.
    std::string text;
};

// Lets a failing test name its row instead of dumping the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const MachineIdRow& row) { return out << row.name; }

class MachineGuidRows : public MachineServices, public ::testing::WithParamInterface<MachineIdRow> {};

// The value carries the file's bytes as they are: trimming and checking
// are the reader's.
TEST_P(MachineGuidRows, ComeFromTheMachineIdFiles) {
    const MachineIdRow& row = GetParam();
    for (const auto& file : row.files) {
        // The emptiness check has to come first, since back() on an empty string is undefined.
        if (!file.first.empty() && file.first.back() == '/') {
            tree.Folder(file.first);
        } else {
            tree.File(file.first, file.second);
        }
    }
    std::string text;
    EXPECT_EQ(ReadMachineGuid(&text), row.expected);
    EXPECT_EQ(text, row.text);
}

// The etc file wins whenever it is a readable file, even an empty one. A folder in its place is
// passed over and the dbus file answers. The last row plants 5 << 20 = 5242880 bytes and expects
// Absent, not TooLong, so a file that big counts as no value at all. The row names become part of
// the test names and must stay unique and free of characters other than letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, MachineGuidRows,
    ::testing::Values(
        MachineIdRow{"etc", {{"etc/machine-id", std::string(kMachineId) + "\n"}}, RegistryRead::Found,
                     std::string(kMachineId) + "\n"},
        MachineIdRow{"dbus", {{"var/lib/dbus/machine-id", kMachineId}}, RegistryRead::Found, kMachineId},
        MachineIdRow{"etc_before_dbus",
                     {{"etc/machine-id", "etc\n"}, {"var/lib/dbus/machine-id", kMachineId}},
                     RegistryRead::Found,
                     "etc\n"},
        MachineIdRow{"empty_etc_is_a_value", {{"etc/machine-id", ""}, {"var/lib/dbus/machine-id", kMachineId}},
                     RegistryRead::Found, ""},
        MachineIdRow{"folder_in_place_of_etc",
                     {{"etc/machine-id/", ""}, {"var/lib/dbus/machine-id", kMachineId}},
                     RegistryRead::Found,
                     kMachineId},
        MachineIdRow{"neither", {}, RegistryRead::Absent, ""},
        MachineIdRow{"past_the_read_limit", {{"etc/machine-id", std::string(5u << 20, 'a')}},
                     RegistryRead::Absent, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MachineServices, KnowTheCryptographyKeyAndNoContainerService) {
    // No file is planted yet: the key exists whether or not there is a machine id to put in it.
    EXPECT_EQ(ReadRegistryKey(HKEY_LOCAL_MACHINE, kCryptography, KEY_WOW64_64KEY), RegistryRead::Found);
    // Neither the case of the path nor the choice of the 32-bit view may change the answer.
    EXPECT_EQ(ReadRegistryKey(HKEY_LOCAL_MACHINE, u"software\\MICROSOFT\\cryptography", KEY_WOW64_32KEY),
              RegistryRead::Found);
    // The parent key is found, so the Absent below speaks of that one service and not of the whole
    // branch.
    EXPECT_EQ(ReadRegistryKey(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services", 0), RegistryRead::Found);
    EXPECT_EQ(ReadRegistryKey(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\cexecsvc", 0),
              RegistryRead::Absent);
    EXPECT_EQ(ReadRegistryKey(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Cryptography\\Other", 0),
              RegistryRead::Absent);
    std::string text;
    // Planted before the value reads, so that the Absent below can only come from the wrong value
    // name.
    tree.File("etc/machine-id", kMachineId);
    // Another value of the key, and the value's name in another case.
    RegistryString other;
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kCryptography, u"MachineGuids", 0, 64, &other),
              RegistryRead::Absent);
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kCryptography, u"machineguid", 0, 64, &other),
              RegistryRead::Found);
    // One less than the 32 characters of the value; the read just above, with room for 64,
    // succeeds.
    EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kCryptography, u"MachineGuid", 0, 31, &other),
              RegistryRead::TooLong);
}

// A machine id that could not be read is a failure, never a machine
// without one: the reader must not go on with another identity.
TEST_F(MachineServices, TellAFailedReadFromAMissingMachineId) {
    tree.File("etc/machine-id", kMachineId);
    std::string reason;
    // An empty optional means the child gave no answer, and the reason says why. That is kept
    // apart from the read's own result, which travels as an int and is cast back below.
    const std::optional<int> noDescriptor = RunInChild(
        ChildSetting::NoFreeDescriptor,
        [] {
            std::string text;
            return static_cast<int>(ReadMachineGuid(&text));
        },
        &reason);
    ASSERT_TRUE(noDescriptor.has_value()) << reason;
    EXPECT_EQ(static_cast<RegistryRead>(*noDescriptor), RegistryRead::Failed);

    ::chmod((tree.Root() + "/etc/machine-id").c_str(), 0);
    ::chmod(tree.Root().c_str(), 0755);
    ::chmod((tree.Root() + "/etc").c_str(), 0755);
    // The file has lost all its permissions while the root and etc stay open to everyone, so the
    // refusal comes from the file itself and not from a folder on the way to it.
    const std::optional<int> unreadable = RunInChild(
        ChildSetting::AsNobody,
        [] {
            std::string text;
            return static_cast<int>(ReadMachineGuid(&text));
        },
        &reason);
    // Without a child running as the other user nothing has been tested, so the case is skipped
    // instead of failed.
    if (!unreadable) GTEST_SKIP() << reason;
    EXPECT_EQ(static_cast<RegistryRead>(*unreadable), RegistryRead::Failed);
}

// ---- The files ----

struct FileRow {
    const char* name;
    MachineFileLook look;
    const char* path;
    MachineFileOutcome outcome;
    std::string bytes;
    // True when there was more to give than the request's bound let through.
    bool truncated;
};

std::ostream& operator<<(std::ostream& out, const FileRow& row) { return out << row.name; }

class MachineFileRows : public MachineServices, public ::testing::WithParamInterface<FileRow> {
protected:
    void SetUp() override {
        tree.File("proc/sys/kernel/osrelease", "6.1.0-13-amd64\n");
        tree.File(".dockerenv", "");
        tree.Folder("run/systemd");
        // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a
        // look that simply opened it would hang the test.
        tree.Fifo("run/fifo");
        // The target names nothing in the tree; only the text of the link is read.
        tree.Link("proc/self/ns/user", "user:[4026531837]");
        // The two links point at each other, so following either one never reaches a file.
        tree.Link("run/loop", "loop2");
        tree.Link("run/loop2", "loop");
        tree.Link("run/dangling", "nowhere");
        tree.File("proc/device-tree/compatible", "qemu,pseries");
        tree.Folder("proc/device-tree/fw-cfg@10000000");
    }
};

TEST_P(MachineFileRows, AnswerWhatIsThere) {
    const FileRow& row = GetParam();
    MachineFileRequest request;
    request.look = row.look;
    request.path = row.path;
    // Small enough to cut several rows: the 15 bytes of osrelease become "6.1.0-13", and the link
    // text becomes "user:[40".
    request.maxBytes = 8;
    const MachineFileAnswer answer = kelvo_com::LookAtMachineFile(request);
    EXPECT_EQ(answer.outcome, row.outcome);
    EXPECT_EQ(answer.bytes, row.bytes);
    EXPECT_EQ(answer.truncated, row.truncated);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Rows, MachineFileRows,
    ::testing::Values(
        FileRow{"exists_file", MachineFileLook::Exists, ".dockerenv", MachineFileOutcome::Found, "", false},
        FileRow{"exists_folder", MachineFileLook::Exists, "run/systemd", MachineFileOutcome::Found, "", false},
        FileRow{"exists_fifo", MachineFileLook::Exists, "run/fifo", MachineFileOutcome::Found, "", false},
        FileRow{"exists_missing", MachineFileLook::Exists, "run/.containerenv", MachineFileOutcome::Absent, "",
                false},
        FileRow{"exists_below_a_file", MachineFileLook::Exists, ".dockerenv/x", MachineFileOutcome::Absent, "",
                false},
        FileRow{"exists_dangling_link", MachineFileLook::Exists, "run/dangling", MachineFileOutcome::Absent, "",
                false},
        // A loop is no absence: a filter can answer ELOOP as easily as the
        // kernel.
        FileRow{"exists_link_loop", MachineFileLook::Exists, "run/loop", MachineFileOutcome::Failed, "", false},
        FileRow{"read_within_bound", MachineFileLook::Read, ".dockerenv", MachineFileOutcome::Found, "", false},
        FileRow{"read_past_bound", MachineFileLook::Read, "proc/sys/kernel/osrelease", MachineFileOutcome::Found,
                "6.1.0-13", true},
        FileRow{"read_folder", MachineFileLook::Read, "run/systemd", MachineFileOutcome::NotReadable, "", false},
        FileRow{"read_fifo", MachineFileLook::Read, "run/fifo", MachineFileOutcome::NotReadable, "", false},
        FileRow{"read_link_loop", MachineFileLook::Read, "run/loop", MachineFileOutcome::Failed, "", false},
        FileRow{"read_missing", MachineFileLook::Read, "run/systemd/container", MachineFileOutcome::Absent, "",
                false},
        FileRow{"link", MachineFileLook::ReadLink, "proc/self/ns/user", MachineFileOutcome::Found, "user:[40",
                true},
        FileRow{"link_of_a_file", MachineFileLook::ReadLink, ".dockerenv", MachineFileOutcome::NotReadable, "",
                false},
        FileRow{"link_missing", MachineFileLook::ReadLink, "proc/1/ns/user", MachineFileOutcome::Absent, "", false},
        FileRow{"list", MachineFileLook::List, "proc/device-tree", MachineFileOutcome::Found, "compatib", true},
        FileRow{"list_a_file", MachineFileLook::List, ".dockerenv", MachineFileOutcome::NotReadable, "", false},
        FileRow{"identity_missing", MachineFileLook::Identity, "run/.containerenv", MachineFileOutcome::Absent, "",
                false},
        FileRow{"identity_dangling_link", MachineFileLook::Identity, "run/dangling", MachineFileOutcome::Absent, "",
                false},
        FileRow{"identity_link_loop", MachineFileLook::Identity, "run/loop", MachineFileOutcome::Failed, "", false},
        FileRow{"refused_climbing", MachineFileLook::Exists, "run/../.dockerenv", MachineFileOutcome::Failed, "",
                false},
        FileRow{"refused_absolute", MachineFileLook::Exists, "/.dockerenv", MachineFileOutcome::Failed, "", false},
        FileRow{"refused_empty", MachineFileLook::Exists, "", MachineFileOutcome::Failed, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// What the kernel tells of the file a path leads to, links followed, and of
// the very file an identifying read read: the same as stat and statfs say.
TEST_F(MachineServices, IdentityIsWhatTheKernelTellsOfTheFileReached) {
    tree.File("run/file", "bytes");
    tree.Link("run/link", "file");
    struct stat info;
    struct statfs filesystem;
    ASSERT_EQ(0, ::stat((tree.Root() + "/run/file").c_str(), &info));
    ASSERT_EQ(0, ::statfs(tree.Root().c_str(), &filesystem));
    struct statx extended;
    ASSERT_EQ(0, ::statx(AT_FDCWD, (tree.Root() + "/run/file").c_str(), 0, STATX_MNT_ID, &extended));
    const bool kernelTellsMounts = (extended.stx_mask & STATX_MNT_ID) != 0;

    for (const char* path : {"run/file", "run/link"}) {
        SCOPED_TRACE(path);
        for (const bool read : {false, true}) {
            MachineFileRequest request;
            request.look = read ? MachineFileLook::Read : MachineFileLook::Identity;
            request.identify = read;
            request.path = path;
            request.maxBytes = 64;
            const MachineFileAnswer answer = kelvo_com::LookAtMachineFile(request);
            ASSERT_EQ(MachineFileOutcome::Found, answer.outcome);
            EXPECT_EQ(read ? "bytes" : "", answer.bytes);
            EXPECT_EQ(static_cast<unsigned long long>(info.st_ino), answer.identity.inode);
            EXPECT_EQ(static_cast<unsigned long long>(filesystem.f_type), answer.identity.fileSystem);
            EXPECT_EQ(kernelTellsMounts, answer.identity.hasMountId);
            if (kernelTellsMounts) {
                EXPECT_EQ(extended.stx_mnt_id, answer.identity.mountId);
            }
        }
    }
}

TEST_F(MachineServices, ListFolderNamesInOrderEachEndedByZero) {
    // Planted out of alphabetical order, so the sorted answer cannot simply be the order of
    // creation.
    tree.File("proc/device-tree/name", "");
    tree.Folder("proc/device-tree/fw-cfg@10000000");
    tree.File("proc/device-tree/compatible", "");
    MachineFileRequest request;
    request.look = MachineFileLook::List;
    request.path = "proc/device-tree";
    request.maxBytes = 4096;
    const MachineFileAnswer answer = kelvo_com::LookAtMachineFile(request);
    EXPECT_EQ(answer.outcome, MachineFileOutcome::Found);
    // The s suffix keeps the zeros inside the literal; as a plain C string it would end after
    // "compatible". The whole is 11 + 16 + 5 = 32 bytes, and nothing in it marks which name is a
    // folder.
    EXPECT_EQ(answer.bytes, "compatible\0fw-cfg@10000000\0name\0"s);
    EXPECT_FALSE(answer.truncated);
}

// A file the kernel keeps from this user is Denied, and a look that could
// not be made for want of descriptors is Failed: neither is Absent.
TEST_F(MachineServices, TellRefusedAndFailedLooksFromAbsentFiles) {
    tree.File("proc/1/environ", "container=lxc");
    ::chmod(tree.Root().c_str(), 0755);
    ::chmod((tree.Root() + "/proc").c_str(), 0755);
    ::chmod((tree.Root() + "/proc/1").c_str(), 0755);
    ::chmod((tree.Root() + "/proc/1/environ").c_str(), 0);
    // Captures nothing, so the same look can run in both children and only their setting differs.
    const auto look = [] {
        MachineFileRequest request;
        request.look = MachineFileLook::Read;
        request.path = "proc/1/environ";
        // More than the 13 bytes of the file, so the bound plays no part in the outcome.
        request.maxBytes = 64;
        return static_cast<int>(kelvo_com::LookAtMachineFile(request).outcome);
    };
    std::string reason;
    const std::optional<int> noDescriptor = RunInChild(ChildSetting::NoFreeDescriptor, look, &reason);
    ASSERT_TRUE(noDescriptor.has_value()) << reason;
    EXPECT_EQ(static_cast<MachineFileOutcome>(*noDescriptor), MachineFileOutcome::Failed);

    const std::optional<int> unreadable = RunInChild(ChildSetting::AsNobody, look, &reason);
    if (!unreadable) GTEST_SKIP() << reason;
    // A file look tells a refusal apart as Denied, where the registry read of a machine id reports
    // the same refusal as Failed.
    EXPECT_EQ(static_cast<MachineFileOutcome>(*unreadable), MachineFileOutcome::Denied);
}

// ---- CPUID ----

TEST(MachineCpuid, AnswersTheProvidersLeaves) {
    MachineTree tree;
    CpuidRegisters hypervisor;
    // The text is read from the lowest byte up: 0x4B, 0x56, 0x4D, 0x4B.
    hypervisor.ebx = 0x4B4D564B;  // "KVMK"
    kelvo_com::MachineProvider provider(tree.Root(), FixedCpuid({{kCpuidLeafHypervisor, hypervisor}}));
    ScopedProviderInstall install(provider);
    CpuidRegisters registers;
    ASSERT_EQ(ReadCpuidLeaf(kCpuidLeafHypervisor, &registers), S_OK);
    EXPECT_EQ(registers.ebx, 0x4B4D564Bu);
    // S_FALSE is a success code, so a caller that tests only for failure would take a missing leaf
    // for an answer.
    EXPECT_EQ(ReadCpuidLeaf(kCpuidLeafVersion, &registers), S_FALSE);
    // This leaf is not in the table either, so the null pointer has to be noticed before the
    // missing leaf is reported.
    EXPECT_EQ(kelvo_com::MachineCpuid(kCpuidLeafVersion, nullptr), E_POINTER);

    kelvo_com::MachineProvider withoutCpuid(tree.Root(), nullptr);
    // Installed over the first one, which is still in scope; the same leaf that answered above now
    // gives nothing.
    ScopedProviderInstall noCpuid(withoutCpuid);
    EXPECT_EQ(ReadCpuidLeaf(kCpuidLeafHypervisor, &registers), S_FALSE);
}

// The live provider runs the instruction: leaf 1 as it gives it, and
// nothing for leaves past the highest basic one.
TEST(MachineCpuid, LiveProviderRunsTheInstruction) {
    // Runs the instruction directly for comparison, and shows whether this processor has it at
    // all.
    const std::optional<CpuidRegisters> direct = ExecuteCpuid(kCpuidLeafVersion);
    if (!direct) GTEST_SKIP() << "this processor has no CPUID";
    CpuidRegisters registers;
    ASSERT_EQ(ReadCpuidLeaf(kCpuidLeafVersion, &registers), S_OK);
    EXPECT_EQ(registers.eax, direct->eax);
    // Only the top bit of ecx is compared. ebx is left out because in this leaf it carries the
    // number of the logical processor, which may differ if the thread moves between the two calls.
    EXPECT_EQ(registers.ecx & 0x80000000u, direct->ecx & 0x80000000u);
    // For a basic leaf past the highest, some processors return the data of the highest one, so
    // the range has to be checked before the registers are believed.
    EXPECT_EQ(ReadCpuidLeaf(0x3FFFFFFFu, &registers), S_FALSE);
}

}  // namespace
}  // namespace kelvo_test
