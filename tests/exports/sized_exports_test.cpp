// The sized exports: the size protocol, the results, bounded waits, and the
// apartments they serve.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "exports/kelvo.h"
#include "tests/exports/caller_buffer.h"
#include "tests/exports/machine_script.h"

namespace {

using kelvo_test::CallerBuffer;
using kelvo_test::PlatformStep;
using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;

// Each address is 17 characters, so the joined text is 17 + 3 + 17 = 37 and needs 38 bytes with
// its zero byte.
constexpr char kMacA[] = "02:FC:00:00:00:0A";
constexpr char kMacB[] = "02:FC:00:00:00:0B";
// Long enough for two lines of Base64, so the line feed travels too.
constexpr char kLongDisk[] = "IDENTIFIER-OF-A-DISK-THAT-IS-LONG-ENOUGH-FOR-TWO-LINES-OF-BASE64";

// The three sized exports, each next to the original whose texts it gives.
enum class Sized { HardwareIDA, HardwareIDAEx, MacID };

struct SizedCase {
    Sized which;
    const char* name;
    // How many buffers the export takes. Loops over the outputs stop here, because GetMacIDBuf
    // fills slot 0 and gives no text for the other two.
    size_t outputs;
};

const SizedCase kSizedExports[] = {
    {Sized::HardwareIDA, "GetHardwareIDABuf", 3},
    {Sized::HardwareIDAEx, "GetHardwareIDAExBuf", 3},
    {Sized::MacID, "GetMacIDBuf", 1},
};

// The original exports take no size, so a buffer handed to them has to be ample from the start;
// the longest text here is 89 characters.
constexpr size_t kBufferSize = 4096;

// The caller's side of one sized call: pattern-filled buffers, and sizes the
// test sets; a null buffer or size pointer where the test asks for one.
struct SizedCall {
    std::array<CallerBuffer, 3> buffers{CallerBuffer(kBufferSize), CallerBuffer(kBufferSize), CallerBuffer(kBufferSize)};
    // All 0 until a test sets them. With 0 the export would report KELVO_E_BUFFER_TOO_SMALL, so a
    // test that expects anything else fills them first.
    std::array<KELVO_SIZE, 3> sizes{};
    std::array<bool, 3> nullBuffer{};
    std::array<bool, 3> nullSize{};

    char* Buffer(size_t i) { return nullBuffer[i] ? nullptr : buffers[i].data(); }
    KELVO_SIZE* Size(size_t i) { return nullSize[i] ? nullptr : &sizes[i]; }

    // Hands out the same slots for each export: 0 for the addresses, 1 for the processor, 2 for
    // the disk. Sizes are passed by pointer, so after the call sizes holds whatever the export
    // stored.
    int Run(Sized which) {
        switch (which) {
            case Sized::HardwareIDA:
                return GetHardwareIDABuf(Buffer(0), Size(0), Buffer(1), Size(1), Buffer(2), Size(2));
            case Sized::HardwareIDAEx:
                return GetHardwareIDAExBuf(Buffer(0), Size(0), Buffer(1), Size(1), Buffer(2), Size(2));
            case Sized::MacID:
                return GetMacIDBuf(Buffer(0), Size(0));
        }
        return -1;
    }

    // Looks at all three buffers, also those not passed to GetMacIDBuf, and says nothing about the
    // sizes, which a too-small call rewrites.
    bool Untouched() const {
        for (const CallerBuffer& buffer : buffers) {
            if (!buffer.Untouched()) return false;
        }
        return true;
    }
};

// The texts the original export gives on the same machine.
std::vector<std::string> OriginalTexts(Sized which) {
    CallerBuffer mac(kBufferSize);
    CallerBuffer processor(kBufferSize);
    CallerBuffer disk(kBufferSize);
    switch (which) {
        case Sized::HardwareIDA:
            // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
            // compile in a function that returns a vector.
            EXPECT_EQ(1, GetHardwareIDA(mac.data(), processor.data(), disk.data()));
            return {mac.Text(), processor.Text(), disk.Text()};
        case Sized::HardwareIDAEx:
            EXPECT_EQ(1, GetHardwareIDAEx(mac.data(), processor.data(), disk.data()));
            return {mac.Text(), processor.Text(), disk.Text()};
        case Sized::MacID:
            EXPECT_EQ(1, GetMacID(mac.data()));
            return {mac.Text()};
    }
    return {};
}

class SizedExportsTest : public ::testing::Test {
protected:
    SizedExportsTest() : m_install(m_provider) {}

    // Two adapters make the exports differ: GetHardwareIDA gives the first address, the other two
    // give both joined. The long disk identifier encodes to 88 characters and a line feed, 89 in
    // all.
    void SetUp() override {
        kelvo_test::AddAdapters(m_provider, {{kMacA}, {kMacB}});
        kelvo_test::AddProcessors(m_provider, {"BFEBFBFF000906E9"});
        kelvo_test::AddDisks(m_provider, {kLongDisk});
    }

    void TearDown() override {
        EXPECT_TRUE(m_provider.NothingHeld()) << m_provider.JournalText();
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }

    ScriptedProvider m_provider;
    ScopedProviderInstall m_install;
};

TEST_F(SizedExportsTest, TheSizeProtocol) {
    for (const SizedCase& exported : kSizedExports) {
        SCOPED_TRACE(exported.name);
        // The expected texts come from the original export on the same provider, so the sized
        // export is held to equal output and the sizes follow from it, with no copy of the texts
        // here.
        const std::vector<std::string> texts = OriginalTexts(exported.which);
        ASSERT_EQ(exported.outputs, texts.size());
        if (exported.outputs == 3) {
            ASSERT_NE(std::string::npos, texts[2].find('\n')) << "the disk text should hold a line feed";
        }
        // With this machine: 18 for one address or 38 for two, 25 for the processor (24 characters
        // of Base64), 90 for the disk.
        auto needed = [&](size_t i) { return static_cast<KELVO_SIZE>(texts[i].size() + 1); };

        struct SizeCase {
            std::string name;
            std::function<void(SizedCall&)> arrange;
            int expected;
        };
        std::vector<SizeCase> cases = {
            {"null buffers, sizes 0",
             [&](SizedCall& c) {
                 for (size_t i = 0; i < 3; ++i) {
                     c.nullBuffer[i] = true;
                     c.sizes[i] = 0;
                 }
             },
             KELVO_E_BUFFER_TOO_SMALL},
            {"buffers with sizes 0", [&](SizedCall& c) { c.sizes = {0, 0, 0}; }, KELVO_E_BUFFER_TOO_SMALL},
            {"exact", [&](SizedCall& c) { for (size_t i = 0; i < exported.outputs; ++i) c.sizes[i] = needed(i); },
             KELVO_OK},
            {"generous", [&](SizedCall& c) { c.sizes = {kBufferSize, kBufferSize, kBufferSize}; }, KELVO_OK},
        };
        // One case for each output, with the other sizes exact, so the failure rests on a single
        // missing byte. For GetHardwareIDABuf with buffer 1 short the sizes are 18, 24 and 90.
        for (size_t shortOne = 0; shortOne < exported.outputs; ++shortOne) {
            cases.push_back({"one byte short in buffer " + std::to_string(shortOne),
                             [&, shortOne](SizedCall& c) {
                                 for (size_t i = 0; i < exported.outputs; ++i) c.sizes[i] = needed(i);
                                 c.sizes[shortOne] -= 1;
                             },
                             KELVO_E_BUFFER_TOO_SMALL});
        }

        for (const SizeCase& sizeCase : cases) {
            SCOPED_TRACE(sizeCase.name);
            SizedCall call;
            sizeCase.arrange(call);
            ASSERT_EQ(sizeCase.expected, call.Run(exported.which));
            for (size_t i = 0; i < exported.outputs; ++i) {
                SCOPED_TRACE("output " + std::to_string(i));
                if (sizeCase.expected == KELVO_OK) {
                    EXPECT_EQ(texts[i], call.buffers[i].Text());
                    EXPECT_EQ(texts[i].size(), call.sizes[i]) << "the length written, without the zero byte";
                    EXPECT_EQ(static_cast<char>(CallerBuffer::kFill), call.buffers[i].At(texts[i].size() + 1))
                        << "nothing past the zero byte";
                } else {
                    // Holds for each output, also those that would have fit: sizes of 18, 24 and
                    // 90 come back as 18, 25 and 90. The caller can allocate once and call again.
                    EXPECT_EQ(needed(i), call.sizes[i]) << "the bytes the text needs, with the zero byte";
                }
            }
            if (sizeCase.expected != KELVO_OK) {
                EXPECT_TRUE(call.Untouched()) << "no buffer is written";
            }
        }
    }
}

TEST_F(SizedExportsTest, InvalidArgumentsTouchNeitherCOMNorTheSizes) {
    for (const SizedCase& exported : kSizedExports) {
        SCOPED_TRACE(exported.name);
        for (size_t i = 0; i < exported.outputs; ++i) {
            // Both ways of getting a pointer wrong, at each output: 6 cases for an export with
            // three outputs, 2 for GetMacIDBuf.
            for (bool nullSize : {true, false}) {
                SCOPED_TRACE(std::string(nullSize ? "null size pointer" : "null buffer with a size") +
                             " at output " + std::to_string(i));
                // The journal is emptied first, because the provider is shared by the cases and
                // the empty journal below must speak for this call alone.
                m_provider.ClearRecord();
                SizedCall call;
                // Not 0, since a null buffer with size 0 is a valid question for the needed size.
                // The value also shows whether a size was overwritten.
                call.sizes = {77, 77, 77};
                (nullSize ? call.nullSize : call.nullBuffer)[i] = true;
                EXPECT_EQ(KELVO_E_INVALID_ARGUMENT, call.Run(exported.which));
                EXPECT_TRUE(call.Untouched());
                EXPECT_EQ((std::array<KELVO_SIZE, 3>{77, 77, 77}), call.sizes);
                EXPECT_TRUE(m_provider.Calls().empty()) << m_provider.JournalText();
            }
        }
    }
}

TEST_F(SizedExportsTest, EachFailureHasItsResultAndWritesNothing) {
    struct FailureCase {
        const char* name;
        std::function<void(ScriptedProvider&)> arrange;
        int expected;
    };
    // The code decides the result as much as the step: CoCreateInstance gives
    // KELVO_E_NO_CONNECTION for REGDB_E_CLASSNOTREG but KELVO_E_OUT_OF_MEMORY for E_OUTOFMEMORY,
    // and ConnectServer has three outcomes, for denial, lack of memory and a timeout. The query
    // failures are placed in the adapter classes because all three exports read them.
    const FailureCase failures[] = {
        {"CoInitialize refused", [](ScriptedProvider& p) { p.FailCoInitialize(E_INVALIDARG); }, KELVO_E_NO_CONNECTION},
        {"no locator", [](ScriptedProvider& p) { p.FailCoCreateInstance(REGDB_E_CLASSNOTREG); },
         KELVO_E_NO_CONNECTION},
        {"access denied", [](ScriptedProvider& p) { p.FailConnectServer(WBEM_E_ACCESS_DENIED); },
         KELVO_E_NO_CONNECTION},
        {"proxy security refused", [](ScriptedProvider& p) { p.FailProxyBlanket(E_ACCESSDENIED); },
         KELVO_E_NO_CONNECTION},
        {"no memory for the locator", [](ScriptedProvider& p) { p.FailCoCreateInstance(E_OUTOFMEMORY); },
         KELVO_E_OUT_OF_MEMORY},
        {"no memory in the service", [](ScriptedProvider& p) { p.FailConnectServer(WBEM_E_OUT_OF_MEMORY); },
         KELVO_E_OUT_OF_MEMORY},
        {"no memory for an adapter", [](ScriptedProvider& p) { p.FailNext("Win32_NetworkAdapter", 1, WBEM_E_OUT_OF_MEMORY); },
         KELVO_E_OUT_OF_MEMORY},
        {"no memory for a property", [](ScriptedProvider& p) { p.FailGet("Win32_NetworkAdapter", "MACAddress", E_OUTOFMEMORY); },
         KELVO_E_OUT_OF_MEMORY},
        {"the service answers late", [](ScriptedProvider& p) { p.FailConnectServer(WBEM_E_TIMED_OUT); },
         KELVO_E_TIMEOUT},
        // A query WMI refused or failed leaves a fact out, which would make
        // the texts another machine's.
        {"a query WMI refuses",
         [](ScriptedProvider& p) { p.FailExecQuery("Win32_NetworkAdapterConfiguration", WBEM_E_INVALID_CLASS); },
         KELVO_E_QUERY_FAILED},
        {"a walk that fails", [](ScriptedProvider& p) { p.FailNext("Win32_NetworkAdapter", 1, WBEM_E_FAILED); },
         KELVO_E_QUERY_FAILED},
        {"a property the provider cannot read",
         [](ScriptedProvider& p) { p.FailGet("Win32_NetworkAdapter", "MACAddress", WBEM_E_FAILED); },
         KELVO_E_QUERY_FAILED},
    };
    for (const FailureCase& failure : failures) {
        // Shared by the three exports, so the scripted failure has to occur again for each; a new
        // one for each failure keeps them apart.
        ScriptedProvider provider;
        kelvo_test::AddAdapters(provider, {{kMacA}});
        kelvo_test::AddProcessors(provider, {"BFEBFBFF000906E9"});
        kelvo_test::AddDisks(provider, {kLongDisk});
        failure.arrange(provider);
        ScopedProviderInstall install(provider);
        for (const SizedCase& exported : kSizedExports) {
            SCOPED_TRACE(std::string(failure.name) + ", " + exported.name);
            SizedCall call;
            call.sizes = {kBufferSize, kBufferSize, kBufferSize};
            EXPECT_EQ(failure.expected, call.Run(exported.which));
            EXPECT_TRUE(call.Untouched());
            // A failure leaves the sizes as the caller set them, unlike a too-small buffer, where
            // they become the bytes needed.
            EXPECT_EQ((std::array<KELVO_SIZE, 3>{kBufferSize, kBufferSize, kBufferSize}), call.sizes);
            EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
            EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
        }
    }
}

TEST_F(SizedExportsTest, APropertyTheClassLacksIsNoFailedQuery) {
    // WBEM_E_NOT_FOUND says the class has no such property (Wine's
    // Win32_NetworkAdapter has no Installed): the adapter does not qualify,
    // and the call succeeds with what the others give.
    ScriptedProvider provider;
    kelvo_test::AddAdapters(provider, {{kMacA}});
    kelvo_test::AddProcessors(provider, {"BFEBFBFF000906E9"});
    kelvo_test::AddDisks(provider, {kLongDisk});
    // Differs from WBEM_E_FAILED on a property, which gives KELVO_E_QUERY_FAILED: there a fact
    // could not be read, here it is known to be absent.
    provider.FailGet("Win32_NetworkAdapter", "Installed", WBEM_E_NOT_FOUND);
    ScopedProviderInstall install(provider);
    for (const SizedCase& exported : kSizedExports) {
        SCOPED_TRACE(exported.name);
        SizedCall call;
        call.sizes = {kBufferSize, kBufferSize, kBufferSize};
        ASSERT_EQ(KELVO_OK, call.Run(exported.which));
        EXPECT_EQ("", call.buffers[0].Text());
        if (exported.outputs == 3) {
            EXPECT_NE("", call.buffers[2].Text());
        }
    }
}

TEST_F(SizedExportsTest, WaitsAreBoundedWhereTheOriginalsWaitWithoutLimit) {
    SizedCall sized;
    sized.sizes = {kBufferSize, kBufferSize, kBufferSize};
    ASSERT_EQ(KELVO_OK, sized.Run(Sized::HardwareIDA));
    // A copy, taken before ClearRecord empties the journal, so that the two runs can be compared
    // side by side.
    const auto boundedCalls = m_provider.Calls();
    m_provider.ClearRecord();
    OriginalTexts(Sized::HardwareIDA);
    const auto originalCalls = m_provider.Calls();

    // Keeps the arguments of the calls made at one step, in call order, so that the first index
    // below picks the call and the second its argument, counted from 0.
    auto argsOf = [](const std::vector<kelvo_com::PlatformCall>& calls, PlatformStep step) {
        std::vector<std::vector<std::string>> args;
        for (const auto& call : calls) {
            if (call.step == step) args.push_back(call.args);
        }
        return args;
    };
    using Args = std::vector<std::string>;
    EXPECT_EQ(Args({"\\\\.\\root\\cimv2", "null", "null", "null", "0x80", "null", "null"}),
              argsOf(boundedCalls, PlatformStep::ConnectServer).at(0))
        << "WBEM_FLAG_CONNECT_USE_MAX_WAIT";
    // Argument 4 again: the bounded run sets 0x80 there, the original leaves the flags at 0 and so
    // puts no limit on the connection.
    EXPECT_EQ("0x0", argsOf(originalCalls, PlatformStep::ConnectServer).at(0).at(4));
    for (const Args& args : argsOf(boundedCalls, PlatformStep::ExecQuery)) {
        EXPECT_EQ("0x30", args.at(2)) << "forward only, returning at once, so that Next does the waiting";
    }
    for (const Args& args : argsOf(originalCalls, PlatformStep::ExecQuery)) EXPECT_EQ("0x20", args.at(2));

    const auto boundedNext = argsOf(boundedCalls, PlatformStep::Next);
    // Without this an empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(boundedNext.empty());
    for (const Args& args : boundedNext) {
        const long timeout = std::stol(args.at(0));
        EXPECT_GT(timeout, 0);
        EXPECT_LE(timeout, KELVO_DEADLINE_MS);
    }
    for (const Args& args : argsOf(originalCalls, PlatformStep::Next)) EXPECT_EQ("-1", args.at(0)) << "WBEM_INFINITE";
}

TEST_F(SizedExportsTest, AStalledWaitGivesTimeoutWhileTheOriginalsWaitItOut) {
    struct StallCase {
        std::string name;
        std::function<void(ScriptedProvider&)> stall;
        // Whether the export waits at that step at all.
        std::function<bool(Sized)> waitsThere;
    };
    auto always = [](Sized) { return true; };
    // The vector ends with 1 + 4 * 2 = 9 stalls: the connection, then the first and second Next of
    // each class.
    std::vector<StallCase> stalls = {{"ConnectServer", [](ScriptedProvider& p) { p.StallConnectServer(); }, always}};
    for (const std::string className :
         {"Win32_Processor", "Win32_DiskDrive", "Win32_NetworkAdapterConfiguration", "Win32_NetworkAdapter"}) {
        const bool network = className.find("Network") != std::string::npos;
        // One processor and one disk: their second Next is the one that finds
        // the end. GetHardwareIDABuf stops at the first adapter, which
        // qualifies.
        for (int k : {1, 2}) {
            // All captured by value, because the lambda is stored and runs after both loops are
            // over.
            auto waitsThere = [network, k, className](Sized which) {
                if (which == Sized::MacID && !network) return false;
                // GetHardwareIDABuf asks for a second configuration but has its address after the
                // first Win32_NetworkAdapter, so a stall at the second is not met.
                return !(which == Sized::HardwareIDA && className == "Win32_NetworkAdapter" && k == 2);
            };
            stalls.push_back({"Next #" + std::to_string(k) + " of " + className,
                              [className, k](ScriptedProvider& p) { p.StallNext(className, k); }, waitsThere});
        }
    }
    // Taken from the fixture's machine, which does not stall and has the same adapters, processor
    // and disk as those scripted below.
    const std::vector<std::string> original = OriginalTexts(Sized::HardwareIDAEx);

    for (const StallCase& stall : stalls) {
        ScriptedProvider provider;
        kelvo_test::AddAdapters(provider, {{kMacA}, {kMacB}});
        kelvo_test::AddProcessors(provider, {"BFEBFBFF000906E9"});
        kelvo_test::AddDisks(provider, {kLongDisk});
        stall.stall(provider);
        ScopedProviderInstall install(provider);
        for (const SizedCase& exported : kSizedExports) {
            SCOPED_TRACE(stall.name + ", " + exported.name);
            SizedCall call;
            call.sizes = {kBufferSize, kBufferSize, kBufferSize};
            // Success here shows that the stalled step was not reached, so the list also fixes
            // where each export stops asking.
            if (!stall.waitsThere(exported.which)) {
                EXPECT_EQ(KELVO_OK, call.Run(exported.which));
                continue;
            }
            EXPECT_EQ(KELVO_E_TIMEOUT, call.Run(exported.which));
            EXPECT_TRUE(call.Untouched());
            EXPECT_EQ(kBufferSize, call.sizes[0]);
            EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
            EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
        }
        // GetHardwareIDAEx is the one to repeat because waitsThere is true for it at each stall,
        // so the original meets the stall as well.
        SCOPED_TRACE(stall.name + ", GetHardwareIDAEx");
        EXPECT_EQ(original, OriginalTexts(Sized::HardwareIDAEx)) << "the original waits as long as WMI takes";
    }
}

TEST_F(SizedExportsTest, AThreadInTheMultithreadedApartmentIsServedThereAndStaysThere) {
    // Read on the main thread, because the original gives 0 in the multithreaded apartment.
    const std::vector<std::string> texts = OriginalTexts(Sized::HardwareIDA);
    for (const SizedCase& exported : kSizedExports) {
        SCOPED_TRACE(exported.name);
        SizedCall call;
        call.sizes = {kBufferSize, kBufferSize, kBufferSize};
        int result = -1;
        int original = -1;
        kelvo_com::ApartmentState after;
        // A new thread for each export, so its apartment starts unset. A failed ASSERT in the
        // lambda leaves the lambda alone, and result then stays -1 and fails the check after join.
        std::thread([&] {
            ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
            result = call.Run(exported.which);
            CallerBuffer mac;
            original = GetMacID(mac.data());
            // Before CoUninitialize, so the count still includes the thread's own initialisation
            // and would show one that a call left behind.
            after = kelvo_com::CurrentApartment();
            CoUninitialize();
        }).join();
        EXPECT_EQ(KELVO_OK, result);
        EXPECT_EQ(0, original) << "the original four give 0 in the multithreaded apartment";
        if (exported.which == Sized::HardwareIDA) {
            EXPECT_EQ(texts[1], call.buffers[1].Text());
            EXPECT_EQ(texts[2], call.buffers[2].Text());
        }
        EXPECT_EQ(std::string(exported.which == Sized::HardwareIDA ? kMacA : "02:FC:00:00:00:0A;;;02:FC:00:00:00:0B"),
                  call.buffers[0].Text());
        EXPECT_EQ(1, after.initCount) << "the thread's own initialisation, and no more";
        EXPECT_TRUE(after.multithreaded);
    }
}

TEST_F(SizedExportsTest, AThreadsOwnSingleThreadedApartmentIsKept) {
    std::thread([&] {
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        SizedCall call;
        call.sizes = {kBufferSize, kBufferSize, kBufferSize};
        EXPECT_EQ(KELVO_OK, call.Run(Sized::MacID));
        // After a call that ran inside the existing apartment: a count of 2 would mean an
        // initialisation not given back, 0 one too many undone.
        const kelvo_com::ApartmentState state = kelvo_com::CurrentApartment();
        EXPECT_EQ(1, state.initCount);
        EXPECT_FALSE(state.multithreaded);
        CoUninitialize();
    }).join();
}

}  // namespace
