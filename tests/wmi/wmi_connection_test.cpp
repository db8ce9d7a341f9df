#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/fakes/scripted_provider.h"
#include "wmi/wmi_connection.h"

namespace {

using kelvo_test::PlatformStep;
using kelvo_test::WmiObjectData;
using kelvo_test::WmiValue;

using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;
using Args = std::vector<std::string>;

TEST(WmiConnectionTest, ConnectAsksForTheLocalCimv2NamespaceWithTheProxySecurity) {
    ScriptedProvider provider;
    ScopedProviderInstall install(provider);
    CWmiConnection connection;
    EXPECT_EQ(nullptr, connection.m_pLocator);
    EXPECT_EQ(nullptr, connection.m_pServices);
    EXPECT_EQ(0u, provider.Calls().size()) << "construction touches no COM";

    ASSERT_TRUE(connection.Connect());
    EXPECT_NE(nullptr, connection.m_pLocator);
    EXPECT_NE(nullptr, connection.m_pServices);

    const auto calls = provider.Calls();
    // An assertion that stops the test, because the lines below index the four calls.
    ASSERT_EQ(4u, calls.size()) << provider.JournalText();
    EXPECT_EQ(PlatformStep::CoInitialize, calls[0].step);
    EXPECT_EQ(Args({"null"}), calls[0].args);
    EXPECT_EQ(PlatformStep::CoCreateInstance, calls[1].step);
    EXPECT_EQ(Args({"{4590F811-1D3A-11D0-891F-00AA004B2E24}", "null", "0x1", "{DC12A687-737F-11CF-884D-00AA004B2E24}"}),
              calls[1].args);
    EXPECT_EQ(PlatformStep::ConnectServer, calls[2].step);
    // Unescaped, the path is \\.\root\cimv2, where the dot means the local machine. The null user
    // and password make WMI use the caller's own credentials.
    EXPECT_EQ(Args({"\\\\.\\root\\cimv2", "null", "null", "null", "0x0", "null", "null"}), calls[2].args);
    // Comes last because the security is set on the services proxy, which exists only once
    // ConnectServer has succeeded.
    EXPECT_EQ(PlatformStep::CoSetProxyBlanket, calls[3].step);
    EXPECT_EQ(Args({"10", "0", "null", "3", "3", "null", "0"}), calls[3].args);

    EXPECT_TRUE(connection.Disconnect());
    EXPECT_EQ(nullptr, connection.m_pLocator);
    EXPECT_EQ(nullptr, connection.m_pServices);
    EXPECT_EQ(1, provider.UninitializeCount());
    EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
    EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
}

// COM wants one CoUninitialize for each successful initialisation and none for a failed one. Hence
// 0 for the two CoInitialize cases, where an extra call could undo an initialisation made by
// someone else, and 1 for every later step.
TEST(WmiConnectionTest, AFailedStepLeavesNothingHeldAndCoUninitializesOnlyAfterASuccessfulInit) {
    struct Case {
        const char* step;
        std::function<void(ScriptedProvider&)> arrange;
        int uninitializeCalls;
    };
    const Case cases[] = {
        {"CoInitialize", [](ScriptedProvider& p) { p.FailCoInitialize(RPC_E_CHANGED_MODE); }, 0},
        {"CoInitialize (out of memory)", [](ScriptedProvider& p) { p.FailCoInitialize(E_OUTOFMEMORY); }, 0},
        {"CoCreateInstance", [](ScriptedProvider& p) { p.FailCoCreateInstance(REGDB_E_CLASSNOTREG); }, 1},
        {"ConnectServer", [](ScriptedProvider& p) { p.FailConnectServer(WBEM_E_ACCESS_DENIED); }, 1},
        {"CoSetProxyBlanket", [](ScriptedProvider& p) { p.FailProxyBlanket(E_ACCESSDENIED); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        ScriptedProvider provider;
        c.arrange(provider);
        ScopedProviderInstall install(provider);
        CWmiConnection connection;

        EXPECT_FALSE(connection.Connect());
        EXPECT_EQ(nullptr, connection.m_pLocator);
        EXPECT_EQ(nullptr, connection.m_pServices);
        EXPECT_EQ(c.uninitializeCalls, provider.UninitializeCount()) << provider.JournalText();
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }
}

// CoInitialize asks for a single-threaded apartment, which a thread already in the multithreaded
// one cannot enter. Connect must fail without uninitialising: the count stays at 1, the test's
// own, until its CoUninitialize.
TEST(WmiConnectionTest, AThreadInTheMultithreadedApartmentCannotConnect) {
    ScriptedProvider provider;
    ScopedProviderInstall install(provider);
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    CWmiConnection connection;
    EXPECT_FALSE(connection.Connect());
    EXPECT_EQ(0, provider.UninitializeCount());
    EXPECT_EQ(1, kelvo_com::CurrentApartment().initCount);
    EXPECT_TRUE(kelvo_com::CurrentApartment().multithreaded);
    CoUninitialize();
    EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
}

// A repeated CoInitialize of the same kind succeeds with S_FALSE and still adds to the count, so
// Connect must accept it and Disconnect must take back exactly one. The count goes 1, 2 while
// connected, 1, then 0 after the test's own CoUninitialize.
TEST(WmiConnectionTest, DisconnectBalancesOnlyItsOwnInitialisation) {
    ScriptedProvider provider;
    ScopedProviderInstall install(provider);
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    {
        CWmiConnection connection;
        ASSERT_TRUE(connection.Connect());
        EXPECT_EQ(2, kelvo_com::CurrentApartment().initCount);
        connection.Disconnect();
    }
    EXPECT_EQ(1, kelvo_com::CurrentApartment().initCount);
    EXPECT_FALSE(kelvo_com::CurrentApartment().multithreaded);
    CoUninitialize();
    EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
}

}  // namespace
