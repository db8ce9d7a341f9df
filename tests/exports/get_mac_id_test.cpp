/*
 * Calls GetMacID on scripted machines and checks the answer together with what the call leaves
 * behind: the return value, the bytes of the caller's buffer, the COM objects still held and the
 * thread's apartment count. Each test scripts a provider first, installs it for the scope, then
 * calls the export, so that the call meets the scripted machine. Joined addresses, an absent value
 * and a failed connection are told apart: the first two give 1, the last gives 0 and an unchanged
 * buffer. The apartment cases run on threads of their own, since COM keeps that state per thread.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "exports/kelvo.h"
#include "tests/exports/caller_buffer.h"
#include "tests/exports/machine_script.h"

namespace {

using kelvo_test::ScopedProviderInstall;
using kelvo_test::PlatformStep;
using kelvo_test::ScriptedProvider;

constexpr char kMacA[] = "02:FC:00:00:00:0A";
constexpr char kMacB[] = "02:FC:00:00:00:0B";
constexpr char kMacC[] = "02:FC:00:00:00:0C";
using Buffer = kelvo_test::CallerBuffer;

TEST(GetMacIdTest, WritesEveryQualifyingAddressJoined) {
    struct Case {
        const char* name;
        std::vector<kelvo_test::ScriptedAdapter> adapters;
        std::string expected;
    };
    const Case cases[] = {
        {"one", {{kMacA}}, kMacA},
        {"three", {{kMacA}, {kMacB}, {kMacC}}, std::string(kMacA) + ";;;" + kMacB + ";;;" + kMacC},
        {"none qualifies", {{kMacA, false}}, ""},
        {"no adapter", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedProvider provider;
        kelvo_test::AddAdapters(provider, c.adapters);
        ScopedProviderInstall install(provider);
        Buffer buffer;
        EXPECT_EQ(1, GetMacID(buffer.data()));
        EXPECT_EQ(c.expected, buffer.Text());
        // The text fills indexes 0 to size() - 1 and the zero byte sits at size(), so size() + 1
        // is the first byte that must still hold the fill. One address of 17 characters puts it at
        // 18; the empty text puts it at 1.
        EXPECT_EQ(static_cast<char>(Buffer::kFill), buffer.At(c.expected.size() + 1)) << "nothing past the zero byte";
        EXPECT_EQ(1, provider.UninitializeCount());
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }
}

TEST(GetMacIdTest, AFailedConnectionWritesNothing) {
    const std::function<void(ScriptedProvider&)> failures[] = {
        [](ScriptedProvider& p) { p.FailCoInitialize(E_OUTOFMEMORY); },
        [](ScriptedProvider& p) { p.FailCoCreateInstance(REGDB_E_CLASSNOTREG); },
        [](ScriptedProvider& p) { p.FailConnectServer(WBEM_E_ACCESS_DENIED); },
        [](ScriptedProvider& p) { p.FailProxyBlanket(E_ACCESSDENIED); },
    };
    int step = 0;
    for (const auto& fail : failures) {
        SCOPED_TRACE("connect step " + std::to_string(++step));
        ScriptedProvider provider;
        // A qualifying adapter is present, so the 0 comes from the failed step and not from an
        // empty machine, which would give 1.
        kelvo_test::AddAdapters(provider, {{kMacA}});
        fail(provider);
        ScopedProviderInstall install(provider);
        Buffer buffer;
        EXPECT_EQ(0, GetMacID(buffer.data()));
        EXPECT_TRUE(buffer.Untouched());
        EXPECT_EQ(0, provider.CountOf(PlatformStep::ExecQuery));
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }
}

TEST(GetMacIdTest, AThreadInTheMultithreadedApartmentGetsZero) {
    ScriptedProvider provider;
    kelvo_test::AddAdapters(provider, {{kMacA}});
    ScopedProviderInstall install(provider);
    Buffer buffer;
    // Starts at a value that is neither 0 nor 1, so a call that did not store its result could not
    // pass for a failure.
    BOOL result = -1;
    kelvo_com::ApartmentState after;
    std::thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        result = GetMacID(buffer.data());
        // Read on the thread itself and before CoUninitialize: the count is per thread, and the 1
        // expected below is the thread's own initialisation.
        after = kelvo_com::CurrentApartment();
        CoUninitialize();
    }).join();
    EXPECT_EQ(0, result);
    EXPECT_TRUE(buffer.Untouched());
    EXPECT_EQ(1, after.initCount);
    EXPECT_TRUE(after.multithreaded);
    EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
}

TEST(GetMacIdTest, AThreadsOwnApartmentSurvivesTwoCallsInARow) {
    ScriptedProvider provider;
    kelvo_test::AddAdapters(provider, {{kMacA}, {kMacB}});
    ScopedProviderInstall install(provider);
    std::thread([&] {
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        Buffer first;
        Buffer second;
        EXPECT_EQ(1, GetMacID(first.data()));
        EXPECT_EQ(1, GetMacID(second.data()));
        EXPECT_EQ(std::string(kMacA) + ";;;" + kMacB, first.Text());
        EXPECT_EQ(first.Text(), second.Text());
        const kelvo_com::ApartmentState state = kelvo_com::CurrentApartment();
        EXPECT_EQ(1, state.initCount);
        EXPECT_FALSE(state.multithreaded);
        CoUninitialize();
    }).join();
    EXPECT_EQ(2 + 1, provider.UninitializeCount()) << "each call balances its own CoInitialize, the thread its own";
    EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
}

}  // namespace
