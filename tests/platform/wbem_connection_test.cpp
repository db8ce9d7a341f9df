// ConnectServer: the namespaces it knows, and the arguments it refuses.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/platform/stand_in_fixture.h"

namespace kelvo_test {
namespace {

// Connects to a local WMI locator under a table of namespace names and checks the code each one
// gives, then tries missing arguments, credentials and flags. The parameterized test takes one
// NamespaceCase per run, creates a locator through CoCreateInstance and hands the name to
// ConnectServer as a BSTR. The plain tests after it also count live objects, to show that refused
// calls leave nothing behind and that two connections do not share one object.
struct NamespaceCase {
    const char16_t* name;
    HRESULT expected;
};

// Named by its namespace: printed byte by byte, the case's padding
// would be read unset.
void PrintTo(const NamespaceCase& c, std::ostream* os) { *os << '"' << AsciiOf(c.name) << '"'; }

class ConnectServerNamespaceTest : public StandInTest, public ::testing::WithParamInterface<NamespaceCase> {};

TEST_P(ConnectServerNamespaceTest, KnowsOnlyTheLocalCimv2) {
    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                     locator.ReceiveVoid()));
    ScopedBstr name(SysAllocString(GetParam().name));
    // The out pointer starts at the fixture's own address, which is no interface at all. The
    // nullptr check after a failure can then pass only if ConnectServer itself cleared the
    // pointer.
    IWbemServices* services = reinterpret_cast<IWbemServices*>(this);
    const HRESULT hr = locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
    EXPECT_EQ(HresultText(GetParam().expected), HresultText(hr));
    if (SUCCEEDED(hr)) {
        ASSERT_NE(nullptr, services);
        services->Release();
    } else {
        EXPECT_EQ(nullptr, services);
    }
}

// The accepted names are root and cimv2 in any letter case, with either kind of slash, alone or
// after a prefix naming the local machine as a dot or localhost. The match is exact otherwise: a
// doubled or trailing separator, a leading space or a prefix with one backslash is refused.
INSTANTIATE_TEST_SUITE_P(
    Namespaces, ConnectServerNamespaceTest,
    ::testing::Values(NamespaceCase{u"\\\\.\\root\\cimv2", S_OK}, NamespaceCase{u"root\\cimv2", S_OK},
                      NamespaceCase{u"ROOT\\CIMV2", S_OK}, NamespaceCase{u"\\\\.\\Root\\CimV2", S_OK},
                      NamespaceCase{u"\\\\LOCALHOST\\root\\cimv2", S_OK}, NamespaceCase{u"//./root/cimv2", S_OK},
                      NamespaceCase{u"root/cimv2", S_OK},
                      NamespaceCase{u"root", WBEM_E_INVALID_NAMESPACE},
                      NamespaceCase{u"root\\default", WBEM_E_INVALID_NAMESPACE},
                      NamespaceCase{u"cimv2", WBEM_E_INVALID_NAMESPACE},
                      NamespaceCase{u"\\\\server\\root\\cimv2", WBEM_E_INVALID_NAMESPACE},
                      NamespaceCase{u"\\\\.\\root\\cimv2\\", WBEM_E_INVALID_NAMESPACE},
                      NamespaceCase{u" root\\cimv2", WBEM_E_INVALID_NAMESPACE},
                      NamespaceCase{u"root\\\\cimv2", WBEM_E_INVALID_NAMESPACE},
                      NamespaceCase{u"\\.\\root\\cimv2", WBEM_E_INVALID_NAMESPACE},
                      NamespaceCase{u"", WBEM_E_INVALID_NAMESPACE}));

using ConnectServerTest = StandInTest;

TEST_F(ConnectServerTest, RefusesMissingArgumentsAndCredentials) {
    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                     locator.ReceiveVoid()));
    ScopedBstr name(SysAllocString(u"root\\cimv2"));
    ScopedBstr user(SysAllocString(u"admin"));
    ScopedBstr empty(SysAllocString(u""));
    IWbemServices* services = nullptr;
    // Each of these three calls spoils a single argument: the out pointer, the name, then the
    // flags with 0x1.
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER,
              locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER,
              locator->ConnectServer(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services));
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER,
              locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0x1, nullptr, nullptr, &services));
    // Either credential is enough for a refusal, so the same text goes in once as the user and
    // once as the password.
    EXPECT_EQ(WBEM_E_LOCAL_CREDENTIALS,
              locator->ConnectServer(name.Get(), user.Get(), nullptr, nullptr, 0, nullptr, nullptr, &services));
    EXPECT_EQ(WBEM_E_LOCAL_CREDENTIALS,
              locator->ConnectServer(name.Get(), nullptr, user.Get(), nullptr, 0, nullptr, nullptr, &services));
    EXPECT_EQ(nullptr, services);
    // The one live object is the locator. A services object made before a refusal and not released
    // would raise the count to 2.
    EXPECT_EQ(1, kelvo_com::LiveObjectCount());
    // Empty credentials are no credentials, and the waiting flag is known.
    ASSERT_EQ(S_OK, locator->ConnectServer(name.Get(), empty.Get(), empty.Get(), nullptr,
                                           WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr, &services));
    services->Release();
}

// Several connections are separate objects that live on their own.
TEST_F(ConnectServerTest, EachConnectionIsAnObjectOfItsOwn) {
    ComPtr<IWbemServices> first;
    ComPtr<IWbemServices> second;
    ASSERT_EQ(S_OK, Connect(&first));
    ASSERT_EQ(S_OK, Connect(&second));
    EXPECT_NE(first.Get(), second.Get());
    // Both connections are still held, so a count of 2 also means that no locator used by Connect
    // is left alive.
    EXPECT_EQ(2, kelvo_com::LiveObjectCount());
}

}  // namespace
}  // namespace kelvo_test
