// Apartments belong to threads: the first initialisation fixes the model,
// later ones in the same model are counted, the other model is refused, and
// every successful call is balanced by one CoUninitialize.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/harness/com_ptr.h"
#include "tests/fakes/scripted_provider.h"

namespace kelvo_test {
namespace {

using kelvo_com::CurrentApartment;

// Runs a check on a thread of its own, which starts without COM.
template <typename Check>
void OnFreshThread(Check check) {
    // Joining before the return lets a check capture the caller's locals by reference, and makes
    // nested calls run strictly one inside the other.
    std::thread thread(check);
    thread.join();
}

enum class Op { CoInitialize, Sta, Mta, Uninitialize };

// One call and the state the thread must be in after it. The count and the model are checked after
// every step, including refused calls and CoUninitialize.
struct Step {
    Op op;
    HRESULT expected;  // ignored for Uninitialize
    int initCountAfter;
    bool multithreadedAfter;
};

// CoUninitialize returns nothing, so the S_OK given for it is only a filler that the test does not
// compare.
HRESULT RunOp(Op op) {
    switch (op) {
        case Op::CoInitialize:
            return CoInitialize(nullptr);
        case Op::Sta:
            return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        case Op::Mta:
            return CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        case Op::Uninitialize:
            CoUninitialize();
            return S_OK;
    }
    return E_FAIL;
}

struct Script {
    const char* name;
    std::vector<Step> steps;
};

class ApartmentScriptTest : public ::testing::TestWithParam<Script> {};

// The whole script runs on one new thread, because the count and the model belong to the thread
// and must carry over from step to step.
TEST_P(ApartmentScriptTest, EachStepGivesItsResultAndState) {
    OnFreshThread([] {
        int position = 0;
        for (const Step& step : GetParam().steps) {
            // Numbers the steps from 0, so a failure names the step of the script it came from.
            SCOPED_TRACE(position++);
            const HRESULT hr = RunOp(step.op);
            if (step.op != Op::Uninitialize) {
                EXPECT_EQ(HresultText(step.expected), HresultText(hr));
            }
            EXPECT_EQ(step.initCountAfter, CurrentApartment().initCount);
            EXPECT_EQ(step.multithreadedAfter, CurrentApartment().multithreaded);
        }
    });
}

// In the first script three accepted calls raise the count to 3, the refused one leaves it there,
// and three CoUninitialize calls bring it to 0. A refused call must not be balanced, or the count
// would reach 0 one call early. In the last script extra CoUninitialize calls keep the count at 0
// rather than below it, so the next CoInitialize gives S_OK and a count of 1.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ApartmentScriptTest,
    ::testing::Values(
        Script{"SingleThreadedFirst",
               {{Op::CoInitialize, S_OK, 1, false},
                {Op::CoInitialize, S_FALSE, 2, false},
                {Op::Sta, S_FALSE, 3, false},
                {Op::Mta, RPC_E_CHANGED_MODE, 3, false},
                {Op::Uninitialize, S_OK, 2, false},
                {Op::Uninitialize, S_OK, 1, false},
                {Op::Uninitialize, S_OK, 0, false},
                // Fully uninitialised, the thread may choose again.
                {Op::Mta, S_OK, 1, true},
                {Op::Uninitialize, S_OK, 0, false}}},
        Script{"MultithreadedFirst",
               {{Op::Mta, S_OK, 1, true},
                {Op::CoInitialize, RPC_E_CHANGED_MODE, 1, true},
                {Op::Sta, RPC_E_CHANGED_MODE, 1, true},
                {Op::Mta, S_FALSE, 2, true},
                {Op::Uninitialize, S_OK, 1, true},
                {Op::Uninitialize, S_OK, 0, false}}},
        Script{"UninitializeWithoutComDoesNothing",
               {{Op::Uninitialize, S_OK, 0, false},
                {Op::Uninitialize, S_OK, 0, false},
                {Op::CoInitialize, S_OK, 1, false},
                {Op::Uninitialize, S_OK, 0, false},
                {Op::Uninitialize, S_OK, 0, false},
                {Op::CoInitialize, S_OK, 1, false},
                {Op::Uninitialize, S_OK, 0, false}}}),
    [](const ::testing::TestParamInfo<Script>& info) { return info.param.name; });

TEST(ApartmentTest, CoInitializeExKnowsItsFlags) {
    OnFreshThread([] {
        // An unknown flag is refused before anything is counted, so no CoUninitialize follows.
        EXPECT_EQ(E_INVALIDARG, CoInitializeEx(nullptr, 0x100));
        EXPECT_EQ(0, CurrentApartment().initCount);
        // The extra flag must not affect the model: the thread is still single-threaded, and the
        // plain CoInitialize below joins it with S_FALSE.
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
        EXPECT_FALSE(CurrentApartment().multithreaded);
        EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
        // Two calls succeeded, S_FALSE included, so two are needed to reach 0. With only one, the
        // multithreaded request below would get RPC_E_CHANGED_MODE.
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_SPEED_OVER_MEMORY));
        EXPECT_TRUE(CurrentApartment().multithreaded);
        CoUninitialize();
    });
}

TEST(ApartmentTest, ThreadsKeepApartmentsOfTheirOwn) {
    OnFreshThread([] {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        // The inner thread starts at 0 and picks the other model while the outer one is still
        // initialised. The outer state is read again afterwards to show that neither the inner
        // choice nor its CoUninitialize reached it.
        OnFreshThread([] {
            EXPECT_EQ(0, CurrentApartment().initCount);
            EXPECT_EQ(S_OK, CoInitialize(nullptr));
            EXPECT_FALSE(CurrentApartment().multithreaded);
            CoUninitialize();
        });
        EXPECT_EQ(1, CurrentApartment().initCount);
        EXPECT_TRUE(CurrentApartment().multithreaded);
        CoUninitialize();
    });
}

TEST(ApartmentTest, ComCallsNeedComOnTheThread) {
    ScriptedProvider provider;
    ScopedProviderInstall install(provider);
    // Declared outside both threads so that the connection made on the first can be tried on the
    // second, which never had COM.
    ComPtr<IWbemServices> services;
    OnFreshThread([&] {
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        ComPtr<IWbemLocator> locator;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                         locator.ReceiveVoid()));
        BSTR name = SysAllocString(u"root\\cimv2");
        ASSERT_EQ(S_OK, locator->ConnectServer(name, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                               services.Receive()));
        SysFreeString(name);
        // Brings the count from 1 to 0 while services still holds its interface, so the refusals
        // below come from the missing COM and not from a missing object.
        CoUninitialize();
        // Without COM (never had it, or all of it given back) both calls are refused.
        void* out = &out;
        // out starts as its own address, which is not null, so the check after this shows that the
        // failed call cleared it.
        EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                                        IID_IWbemLocator, &out));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(CO_E_NOTINITIALIZED, CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE,
                                                         nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                                         RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE));
    });
    OnFreshThread([&] {
        EXPECT_EQ(CO_E_NOTINITIALIZED, CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE,
                                                         nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                                         RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE));
    });
    // The last reference must go before the provider is asked whether anything is still held.
    services.Reset();
    EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
}

}  // namespace
}  // namespace kelvo_test
