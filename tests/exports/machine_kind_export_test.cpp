// KelvoGetMachineKind as an export: the size protocol, the flags written on
// success alone, its arguments checked before COM, the WMI it asks for
// with bounded waits, and each failure with its result and nothing written.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "exports/kelvo.h"
#include "tests/exports/caller_buffer.h"
#include "tests/exports/machine_script.h"

namespace {

using kelvo_test::CallerBuffer;
using kelvo_test::PlatformStep;
using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;

// Larger than both expected texts with their zero bytes, and with room for the check one byte past
// the end: for "microsoft" that reads index 10.
constexpr KELVO_SIZE kBufferSize = 64;
// A pattern rather than 0, so that a call which writes 0 to the flags on failure is noticed.
constexpr unsigned kFlagsUntouched = 0xA5A5A5A5u;

// The caller's side of one call: pattern-filled buffers, sizes the test
// sets, and null pointers where it asks for them.
struct KindCall {
    std::array<CallerBuffer, 2> buffers{CallerBuffer(kBufferSize), CallerBuffer(kBufferSize)};
    // In and out: the capacity going in; afterwards the length written on success, or the bytes
    // needed when a buffer is too small.
    std::array<KELVO_SIZE, 2> sizes{kBufferSize, kBufferSize};
    std::array<bool, 2> nullBuffer{};
    std::array<bool, 2> nullSize{};
    bool nullFlags = false;
    unsigned flags = kFlagsUntouched;

    int Run() {
        return KelvoGetMachineKind(nullBuffer[0] ? nullptr : buffers[0].data(), nullSize[0] ? nullptr : &sizes[0],
                                   nullBuffer[1] ? nullptr : buffers[1].data(), nullSize[1] ? nullptr : &sizes[1],
                                   nullFlags ? nullptr : &flags);
    }
    // Leaves the sizes out, because a call with too small a buffer writes them while the buffers
    // and flags stay as they were; tests compare the sizes themselves.
    bool Untouched() const { return buffers[0].Untouched() && buffers[1].Untouched() && flags == kFlagsUntouched; }
};

// A Hyper-V guest with a Docker container's file, in a user namespace of
// its own: "microsoft", "docker" and the flag. Without the file, the
// container's last signal, the registry's service key, is read.
void ScriptGuest(ScriptedProvider& provider, bool dockerFile = true) {
    kelvo_test::AddFirmware(provider, "Microsoft Corporation", "Virtual Machine");
    provider.AddObject("Win32_ComputerSystemProduct").Set("Version", kelvo_test::WmiValue::Utf8("Hyper-V UEFI Release v4.1"));
    if (dockerFile) provider.AddFile(".dockerenv", "");
    kelvo_com::MachineFileIdentity another = kelvo_test::FirstUserNamespace();
    another.inode = 4026532851u;
    provider.SetFileIdentity("proc/self/ns/user", another);
}

class MachineKindExportTest : public ::testing::Test {
protected:
    MachineKindExportTest() : m_install(m_provider) { ScriptGuest(m_provider); }
    void TearDown() override {
        EXPECT_TRUE(m_provider.NothingHeld()) << m_provider.JournalText();
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }
    ScriptedProvider m_provider;
    // Must follow m_provider: it is built from it and, being declared later, is destroyed before
    // it.
    ScopedProviderInstall m_install;
};

TEST_F(MachineKindExportTest, TheSizeProtocol) {
    const std::string texts[] = {"microsoft", "docker"};
    // The zero byte counts: 10 for "microsoft", 7 for "docker".
    auto needed = [&](size_t i) { return static_cast<KELVO_SIZE>(texts[i].size() + 1); };
    struct SizeCase {
        std::string name;
        std::function<void(KindCall&)> arrange;
        int expected;
    };
    std::vector<SizeCase> cases = {
        {"null buffers, sizes 0", [](KindCall& c) { c.nullBuffer = {true, true}; c.sizes = {0, 0}; },
         KELVO_E_BUFFER_TOO_SMALL},
        {"buffers with sizes 0", [](KindCall& c) { c.sizes = {0, 0}; }, KELVO_E_BUFFER_TOO_SMALL},
        {"exact", [&](KindCall& c) { c.sizes = {needed(0), needed(1)}; }, KELVO_OK},
        {"the header's size", [](KindCall& c) { c.sizes = {KELVO_KIND_SIZE, KELVO_KIND_SIZE}; }, KELVO_OK},
    };
    // Adds a case for each buffer in which it alone is too small: sizes 9 and 7, then 10 and 6.
    // One short buffer is enough to keep both unwritten.
    for (size_t shortOne = 0; shortOne < 2; ++shortOne) {
        // shortOne is copied into the lambda because the loop variable is gone when the case runs;
        // texts and needed are still alive then and are held by reference.
        cases.push_back({"one byte short in buffer " + std::to_string(shortOne),
                         [&, shortOne](KindCall& c) {
                             c.sizes = {needed(0), needed(1)};
                             c.sizes[shortOne] -= 1;
                         },
                         KELVO_E_BUFFER_TOO_SMALL});
    }
    for (const SizeCase& sizeCase : cases) {
        SCOPED_TRACE(sizeCase.name);
        KindCall call;
        sizeCase.arrange(call);
        ASSERT_EQ(sizeCase.expected, call.Run());
        for (size_t i = 0; i < 2; ++i) {
            if (sizeCase.expected == KELVO_OK) {
                EXPECT_EQ(texts[i], call.buffers[i].Text());
                EXPECT_EQ(texts[i].size(), call.sizes[i]);
                EXPECT_EQ(static_cast<char>(CallerBuffer::kFill), call.buffers[i].At(texts[i].size() + 1));
            } else {
                // Both sizes are reported, also for the buffer that was large enough, so one
                // failed call tells the caller what to allocate for each.
                EXPECT_EQ(needed(i), call.sizes[i]);
            }
        }
        if (sizeCase.expected == KELVO_OK) {
            EXPECT_EQ(KELVO_KIND_USER_NAMESPACE, call.flags);
        } else {
            EXPECT_TRUE(call.Untouched()) << "neither a buffer nor the flags are written";
        }
    }
}

TEST_F(MachineKindExportTest, InvalidArgumentsTouchNeitherCOMNorTheOutputs) {
    struct ArgumentCase {
        const char* name;
        std::function<void(KindCall&)> arrange;
    };
    const ArgumentCase cases[] = {
        {"null flags", [](KindCall& c) { c.nullFlags = true; }},
        {"null size of the virtual machine", [](KindCall& c) { c.nullSize[0] = true; }},
        {"null size of the container", [](KindCall& c) { c.nullSize[1] = true; }},
        {"null buffer with a size", [](KindCall& c) { c.nullBuffer[1] = true; }},
    };
    // A null buffer counts as invalid here because its size is still 64; with size 0 the same null
    // is a valid question for the size, as in the size protocol test.
    for (const ArgumentCase& argument : cases) {
        SCOPED_TRACE(argument.name);
        m_provider.ClearRecord();
        KindCall call;
        argument.arrange(call);
        EXPECT_EQ(KELVO_E_INVALID_ARGUMENT, call.Run());
        EXPECT_TRUE(call.Untouched());
        EXPECT_EQ((std::array<KELVO_SIZE, 2>{kBufferSize, kBufferSize}), call.sizes);
        EXPECT_TRUE(m_provider.Calls().empty()) << m_provider.JournalText();
    }
}

// The three firmware classes, each walked to its end, on a bounded
// connection; and the container service's key, read-only.
TEST_F(MachineKindExportTest, AsksWmiForTheFirmwaresStringsWithBoundedWaits) {
    KindCall call;
    ASSERT_EQ(KELVO_OK, call.Run());
    std::vector<std::string> queries;
    // The lambda gathers the arguments into a vector of its own, and the range-for keeps that
    // returned vector alive until the loop ends.
    for (const auto& args : [&] {
             std::vector<std::vector<std::string>> all;
             for (const auto& c : m_provider.CallsOf(PlatformStep::ExecQuery)) all.push_back(c.args);
             return all;
         }()) {
        queries.push_back(args.at(1));
        // Forward only and returning at once: ExecQuery does not wait for the result, which leaves
        // the waiting to Next, where a time limit can be given.
        EXPECT_EQ("0x30", args.at(2)) << args.at(1);
    }
    EXPECT_EQ((std::vector<std::string>{"select * from Win32_ComputerSystemProduct", "select * from Win32_BaseBoard",
                                        "select * from Win32_BIOS"}),
              queries);
    // The fifth argument is the flags of ConnectServer; 0x80 is WBEM_FLAG_CONNECT_USE_MAX_WAIT,
    // which limits how long the connection may take.
    EXPECT_EQ("0x80", m_provider.CallsOf(PlatformStep::ConnectServer).at(0).args.at(4));
    for (const auto& next : m_provider.CallsOf(PlatformStep::Next)) {
        const long timeout = std::stol(next.args.at(0));
        // Above 0 rules out WBEM_INFINITE, which is -1.
        EXPECT_GT(timeout, 0);
        EXPECT_LE(timeout, KELVO_DEADLINE_MS);
    }
    std::vector<std::string> properties;
    // Eight reads: three for each of the two Win32_ComputerSystemProduct objects, then one each
    // for the board and the BIOS. The second object was given a Version alone, yet its Name and
    // Vendor are asked for too.
    for (const auto& get : m_provider.CallsOf(PlatformStep::Get)) properties.push_back(get.className + "." + get.args.at(0));
    EXPECT_EQ((std::vector<std::string>{"Win32_ComputerSystemProduct.Name", "Win32_ComputerSystemProduct.Vendor",
                                        "Win32_ComputerSystemProduct.Version", "Win32_ComputerSystemProduct.Name",
                                        "Win32_ComputerSystemProduct.Vendor", "Win32_ComputerSystemProduct.Version",
                                        "Win32_BaseBoard.Manufacturer", "Win32_BIOS.Manufacturer"}),
              properties)
        << "every object's strings, the last one's kept";
    EXPECT_EQ("microsoft", call.buffers[0].Text()) << "the last object's Version names Hyper-V";
}

TEST_F(MachineKindExportTest, EachFailureHasItsResultAndWritesNothing) {
    struct FailureCase {
        const char* name;
        std::function<void(ScriptedProvider&)> arrange;
        int expected;
        // False in the registry case alone: with the container's file present the registry would
        // not be read, and its failure could not show.
        bool dockerFile = true;
    };
    const FailureCase failures[] = {
        {"access denied", [](ScriptedProvider& p) { p.FailConnectServer(WBEM_E_ACCESS_DENIED); },
         KELVO_E_NO_CONNECTION},
        {"a firmware class refused", [](ScriptedProvider& p) { p.FailExecQuery("Win32_BaseBoard", WBEM_E_INVALID_CLASS); },
         KELVO_E_QUERY_FAILED},
        {"a walk that fails", [](ScriptedProvider& p) { p.FailNext("Win32_BIOS", 1, WBEM_E_FAILED); },
         KELVO_E_QUERY_FAILED},
        {"no memory in a walk", [](ScriptedProvider& p) { p.FailNext("Win32_BIOS", 1, WBEM_E_OUT_OF_MEMORY); },
         KELVO_E_OUT_OF_MEMORY},
        {"a stalled firmware query", [](ScriptedProvider& p) { p.StallNext("Win32_ComputerSystemProduct", 2); },
         KELVO_E_TIMEOUT},
        {"a stalled service", [](ScriptedProvider& p) { p.StallConnectServer(); }, KELVO_E_TIMEOUT},
        {"a registry that fails",
         [](ScriptedProvider& p) { p.Answer(PlatformStep::RegOpenKeyEx, static_cast<HRESULT>(0x8007001Eu)); },
         KELVO_E_QUERY_FAILED, false},
    };
    for (const FailureCase& failure : failures) {
        SCOPED_TRACE(failure.name);
        // A provider for each case keeps one failure from reaching the next. It is declared before
        // its installation, so it outlives it.
        ScriptedProvider provider;
        ScriptGuest(provider, failure.dockerFile);
        failure.arrange(provider);
        ScopedProviderInstall install(provider);
        KindCall call;
        EXPECT_EQ(failure.expected, call.Run());
        EXPECT_TRUE(call.Untouched());
        EXPECT_EQ((std::array<KELVO_SIZE, 2>{kBufferSize, kBufferSize}), call.sizes);
        // TearDown looks at m_provider, so this provider has to be checked here.
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }
}

// Each flag is clear only where procfs itself proves it: the first user
// namespace's file reached through procfs' own link, and a status of
// procfs' own that shows no filter. Each row takes one step of the proof
// away, or fakes it as a user of a namespace of their own could.
TEST(MachineKindFlagsTest, AreClearOnlyWhereProcfsProvesIt) {
    using kelvo_com::MachineFileIdentity;
    using kelvo_test::FirstUserNamespace;
    using kelvo_test::OnProcfs;
    constexpr unsigned kUser = KELVO_KIND_USER_NAMESPACE;
    constexpr unsigned kFilter = KELVO_KIND_SYSCALL_FILTER;
    const auto withoutMountIds = [](MachineFileIdentity identity) {
        identity.hasMountId = false;
        identity.mountId = 0;
        return identity;
    };
    // A status of procfs' own that says this.
    const auto status = [](ScriptedProvider& p, const char* text) {
        p.AddFile("proc/self/status", text);
        p.SetFileIdentity("proc/self/status", OnProcfs(4102));
    };
    struct FlagRow {
        const char* name;
        std::function<void(ScriptedProvider&)> arrange;
        unsigned flags;
    };
    const FlagRow rows[] = {
        {"proved", [](ScriptedProvider&) {}, 0},
        {"a filter", [&](ScriptedProvider& p) { status(p, "Seccomp:\t2\nSeccomp_filters:\t1\n"); }, kFilter},
        {"the strict mode", [&](ScriptedProvider& p) { status(p, "Seccomp:\t1\n"); }, kFilter},
        {"a kernel without seccomp", [&](ScriptedProvider& p) { status(p, "Name:\tkelvo\n"); }, 0},
        {"a status of a tmpfs over proc",
         [](ScriptedProvider& p) {
             p.SetFileIdentity("proc/self/status", MachineFileIdentity{0x01021994, 7, true, 40});
         },
         kFilter},
        {"a status of procfs bound over the file",
         [](ScriptedProvider& p) { p.SetFileIdentity("proc/self/status", OnProcfs(4102, 41)); }, kFilter},
        {"no status", [](ScriptedProvider& p) { p.AddFolder("proc/self/status"); }, kFilter},
        {"a tmpfs at proc",
         [](ScriptedProvider& p) { p.SetFileIdentity("proc", MachineFileIdentity{0x01021994, 1, true, 40}); },
         kUser | kFilter},
        {"no proc", [](ScriptedProvider& p) { p.AddFile("proc", ""); }, kUser | kFilter},
        {"a link faked on a tmpfs",
         [](ScriptedProvider& p) {
             p.SetFileIdentity("proc/self/ns/user", MachineFileIdentity{0x01021994, 0xEFFFFFFDu, true, 40});
         },
         kUser},
        {"another user namespace",
         [&](ScriptedProvider& p) {
             MachineFileIdentity another = FirstUserNamespace();
             another.inode = 4026532851u;
             p.SetFileIdentity("proc/self/ns/user", another);
         },
         kUser},
        {"no user namespace's file", [](ScriptedProvider& p) { p.AddFolder("proc/self/ns/user"); }, kUser},
        // The first namespace's file, reached through a mount of this
        // namespace's: bound over the link, or in a folder over proc/self/ns.
        {"the first namespace's file bound over the link",
         [](ScriptedProvider& p) { p.SetFileIdentity("proc/self/ns/user", FirstUserNamespace(22)); }, kUser},
        {"a mountinfo that cannot be read", [](ScriptedProvider& p) { p.AddFolder("proc/self/mountinfo"); }, kUser},
        {"a mountinfo not of procfs",
         [](ScriptedProvider& p) { p.SetFileIdentity("proc/self/mountinfo", OnProcfs(4101, 41)); }, kUser},
        {"a mountinfo not to be read",
         [](ScriptedProvider& p) {
             p.AddFile("proc/self/mountinfo", "x 1 0:1\n");
             p.SetFileIdentity("proc/self/mountinfo", OnProcfs(4101));
         },
         kUser},
        // Before Linux 5.8 the kernel tells no mounts: procfs and nsfs are
        // then all there is.
        {"a kernel that tells no mounts",
         [&](ScriptedProvider& p) {
             for (const char* path : {"proc", "proc/self/mountinfo", "proc/self/status"}) {
                 MachineFileIdentity identity = OnProcfs(1);
                 p.SetFileIdentity(path, withoutMountIds(identity));
             }
             p.SetFileIdentity("proc/self/ns/user", withoutMountIds(FirstUserNamespace()));
         },
         0},
    };
    for (const FlagRow& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedProvider provider;
        kelvo_test::AddFirmware(provider, "LENOVO", "ThinkPad");
        row.arrange(provider);
        ScopedProviderInstall install(provider);
        KindCall call;
        ASSERT_EQ(KELVO_OK, call.Run());
        EXPECT_EQ(row.flags, call.flags);
    }
}

}  // namespace
