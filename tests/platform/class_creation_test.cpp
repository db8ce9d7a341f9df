// CoCreateInstance knows the WMI locator alone; CoSetProxyBlanket takes the
// objects that stand for the WMI service.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/platform/stand_in_fixture.h"

namespace kelvo_test {
namespace {

// Shares no value with the locator's class id, so a request for it must end in
// REGDB_E_CLASSNOTREG.
const CLSID kOtherClass = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// One call of CoCreateInstance and the code it must give. The ids are held by address, so building
// the table does not read them, and each must have static storage because the cases live on until
// the tests run.
struct CreationCase {
    const char* name;
    const CLSID* clsid;
    bool outer;
    DWORD context;
    const IID* iid;
    HRESULT expected;
};

// Named by its name: printed byte by byte, the case's padding would be read
// unset.
void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.name; }

class CoCreateInstanceTest : public StandInTest, public ::testing::WithParamInterface<CreationCase> {};

// Runs each row against a thread that already holds one locator. That locator serves both as the
// outer object, where the row asks for one, and as the known start of the live count.
TEST_P(CoCreateInstanceTest, GivesTheCodeOfItsCase) {
    const CreationCase& c = GetParam();
    ComPtr<IWbemLocator> outer;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                     outer.ReceiveVoid()));
    // Starts as a non-null address, so the null seen after a failure must have been written by the
    // call.
    void* out = &out;
    EXPECT_EQ(HresultText(c.expected),
              HresultText(CoCreateInstance(*c.clsid, c.outer ? outer.Get() : nullptr, c.context, *c.iid, &out)));
    if (FAILED(c.expected)) {
        EXPECT_EQ(nullptr, out);
        // The one object alive is the outer locator; a half-made second one would give 2.
        EXPECT_EQ(1, kelvo_com::LiveObjectCount());
    } else {
        ASSERT_NE(nullptr, out);
        // A count of 0 after a single Release shows that exactly one reference was handed out. The
        // cast suits both interfaces the succeeding rows ask for, since a COM interface pointer
        // can be used as an IUnknown pointer.
        EXPECT_EQ(0u, static_cast<IUnknown*>(out)->Release());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoCreateInstanceTest,
    ::testing::Values(
        CreationCase{"Locator", &CLSID_WbemLocator, false, CLSCTX_INPROC_SERVER, &IID_IWbemLocator, S_OK},
        CreationCase{"LocatorAsUnknown", &CLSID_WbemLocator, false, CLSCTX_INPROC_SERVER, &IID_IUnknown, S_OK},
        CreationCase{"AnyContextWithInproc", &CLSID_WbemLocator, false, CLSCTX_ALL, &IID_IWbemLocator, S_OK},
        CreationCase{"LocalServerOnly", &CLSID_WbemLocator, false, CLSCTX_LOCAL_SERVER, &IID_IWbemLocator,
                     REGDB_E_CLASSNOTREG},
        CreationCase{"OtherClass", &kOtherClass, false, CLSCTX_INPROC_SERVER, &IID_IWbemLocator,
                     REGDB_E_CLASSNOTREG},
        CreationCase{"InterfaceIdAsClass", &IID_IWbemLocator, false, CLSCTX_INPROC_SERVER, &IID_IWbemLocator,
                     REGDB_E_CLASSNOTREG},
        CreationCase{"OtherInterface", &CLSID_WbemLocator, false, CLSCTX_INPROC_SERVER, &IID_IWbemServices,
                     E_NOINTERFACE},
        CreationCase{"OuterObject", &CLSID_WbemLocator, true, CLSCTX_INPROC_SERVER, &IID_IWbemLocator,
                     CLASS_E_NOAGGREGATION}),
    [](const ::testing::TestParamInfo<CreationCase>& info) { return info.param.name; });

using ClassCreationTest = StandInTest;

// A COM object of a host's own, which answers IUnknown alone.
struct HostObject final : IUnknown {
    // Stands for the test's own hold on the object.
    int count = 1;
    int questions = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        // Counted before the id is looked at, so refused questions count too.
        ++questions;
        if (riid != IID_IUnknown) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *ppvObject = this;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count); }
    // Deletes nothing at zero, because the object lives on the test's stack.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--count); }
};

TEST_F(ClassCreationTest, ANullOutPointerIsRefused) {
    // Without a slot there is nowhere to put a reference, so an object made here could not be
    // released; the live count shows none was.
    EXPECT_EQ(E_POINTER, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, nullptr));
    EXPECT_EQ(0, kelvo_com::LiveObjectCount());
}

TEST_F(ClassCreationTest, ProxyBlanketTakesOnlyProxies) {
    ComPtr<IEnumWbemClassObject> enumerator;
    // Declared with no objects: the query still succeeds and gives an enumerator, which is all
    // this test needs.
    provider.DeclareClass("Win32_Processor");
    ComPtr<IWbemServices> services;
    ASSERT_EQ(S_OK, Connect(&services));
    ASSERT_EQ(S_OK, Query(services.Get(), u"select * from Win32_Processor", &enumerator));
    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                     locator.ReceiveVoid()));
    // Fixes every argument but the proxy, so the differing results below come from the object
    // alone.
    auto blanket = [](IUnknown* proxy) {
        return CoSetProxyBlanket(proxy, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                 RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    };
    EXPECT_EQ(S_OK, blanket(services.Get()));
    EXPECT_EQ(S_OK, blanket(enumerator.Get()));
    EXPECT_EQ(E_NOINTERFACE, blanket(locator.Get()));
    EXPECT_EQ(E_INVALIDARG, blanket(nullptr));
    // A host's own COM object is asked, as COM asks a proxy, and is no proxy.
    HostObject hostObject;
    EXPECT_EQ(E_NOINTERFACE, blanket(&hostObject));
    EXPECT_EQ(1, hostObject.questions) << "asked once";
    // A reference taken through QueryInterface and not given back would leave 2 here.
    EXPECT_EQ(1, hostObject.count) << "and left with the references it had";
}

}  // namespace
}  // namespace kelvo_test
