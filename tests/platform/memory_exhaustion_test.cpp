// Memory running out inside a platform call: the real platform reports it as
// an error code and never throws, so each step either succeeds or gives its
// out-of-memory code, with no effect and nothing left alive.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/harness/failing_allocations.h"
#include "tests/platform/stand_in_fixture.h"

namespace kelvo_test {
namespace {

// Keeps a connected service, an enumerator and a fetched object at hand, all made before any
// allocation is made to fail, so each walk hits the step it names and not its preparation.
class MemoryExhaustionTest : public StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        // The long value makes a copy of the text ask for memory, where a short one could fit
        // inside a string object.
        provider.AddObject("Win32_Processor").Set("ProcessorId", WmiValue::Utf8("a processor id longer than small"));
        ASSERT_EQ(S_OK, Connect(&services));
        ASSERT_EQ(S_OK, Query(services.Get(), u"select * from Win32_Processor", &enumerator));
        ULONG returned = 0;
        ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    }
    // The provider's own record loses events to the failures meant for the
    // stand-in, so the census alone tells that nothing is held.
    void TearDown() override {
        // The objects go before CoUninitialize, which balances the fixture's own initialisation;
        // the counts after it must then both be zero.
        object.Reset();
        enumerator.Reset();
        services.Reset();
        CoUninitialize();
        EXPECT_EQ(0, kelvo_com::LiveObjectCount());
        EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
    }

    // Fails each allocation of the step in turn until it runs through.
    void WalkAllocations(const char* name, HRESULT outOfMemory, const std::function<HRESULT()>& step,
                         const std::function<void()>& undo) {
        // Round n fails the nth allocation, and the walk ends at the first round in which no
        // failure was delivered. A step with three allocations thus runs four times: three with a
        // failure and one clean.
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::string(name) + ", allocation " + std::to_string(n));
            // Taken anew in each round, because an undo or a success in the round before may have
            // changed what is alive.
            const long objects = kelvo_com::LiveObjectCount();
            const long strings = kelvo_com::LiveStringCount();
            const int initCount = kelvo_com::CurrentApartment().initCount;
            // Stays a failure if the step throws before it can assign a result.
            HRESULT hr = E_FAIL;
            bool delivered = false;
            {
                // The failure is armed for the step alone and ends with this block, so the trace
                // texts and checks around it allocate normally. Whether it struck is read before
                // the block ends.
                ScopedAllocationFailure failure(n);
                EXPECT_NO_THROW(hr = step());
                delivered = AllocationFailureDelivered();
            }
            if (!delivered) {
                EXPECT_EQ(S_OK, hr);
                undo();
                return;
            }
            // A step may get by without the memory it was refused; its result is then undone like
            // that of a clean run, and the walk goes on.
            if (SUCCEEDED(hr)) {
                undo();
                continue;
            }
            EXPECT_EQ(HresultText(outOfMemory), HresultText(hr));
            EXPECT_EQ(objects, kelvo_com::LiveObjectCount());
            EXPECT_EQ(strings, kelvo_com::LiveStringCount());
            EXPECT_EQ(initCount, kelvo_com::CurrentApartment().initCount);
        }
    }

    ComPtr<IWbemServices> services;
    ComPtr<IEnumWbemClassObject> enumerator;
    ComPtr<IWbemClassObject> object;
};

TEST_F(MemoryExhaustionTest, EveryStepReportsItAsACode) {
    WalkAllocations("CoInitialize", E_OUTOFMEMORY, [] {
        const HRESULT hr = CoInitialize(nullptr);
        // The fixture has already initialised this thread, so a good call gives S_FALSE, while the
        // walk's clean round expects S_OK.
        return hr == S_FALSE ? S_OK : hr;
    },
                    [] { CoUninitialize(); });
    ComPtr<IWbemLocator> locator;
    WalkAllocations(
        "CoCreateInstance", E_OUTOFMEMORY,
        [&] {
            return CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                    locator.ReceiveVoid());
        },
        [&] { locator.Reset(); });
    // The undo released the locator of the clean round, so the next step needs a new one.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                     locator.ReceiveVoid()));
    // Made outside the walk, so that no failure is spent on the caller's own string.
    ScopedBstr name(SysAllocString(u"\\\\.\\root\\cimv2"));
    ComPtr<IWbemServices> connected;
    WalkAllocations(
        "ConnectServer", WBEM_E_OUT_OF_MEMORY,
        [&] {
            return locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                          connected.Receive());
        },
        [&] { connected.Reset(); });
    WalkAllocations(
        "CoSetProxyBlanket", E_OUTOFMEMORY,
        [&] {
            return CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                     RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
        },
        [] {});
    ComPtr<IEnumWbemClassObject> second;
    WalkAllocations(
        "ExecQuery", WBEM_E_OUT_OF_MEMORY,
        [&] { return Query(services.Get(), u"select * from Win32_Processor", &second); }, [&] { second.Reset(); });
    ASSERT_EQ(S_OK, Query(services.Get(), u"select * from Win32_Processor", &second));
    ComPtr<IWbemClassObject> fetched;
    ULONG returned = 0;
    WalkAllocations(
        "Next", WBEM_E_OUT_OF_MEMORY, [&] { return second->Next(WBEM_INFINITE, 1, fetched.Receive(), &returned); },
        [&] {
            // The class has a single object, so a successful Next uses the enumerator up and a
            // fresh query is needed. After a failed Next no undo runs: the next round asks the
            // same enumerator again, which works because a failure does not move it on.
            fetched.Reset();
            ASSERT_EQ(S_OK, Query(services.Get(), u"select * from Win32_Processor", &second));
        });
    second.Reset();
    ScopedVariant value;
    WalkAllocations(
        "Get", WBEM_E_OUT_OF_MEMORY, [&] { return object->Get(u"ProcessorId", 0, value.Receive(), nullptr, nullptr); },
        [&] { value.Receive(); });
    // CoUninitialize has no result, so the step gives S_OK whatever failed inside; what is tested
    // is that no exception comes out.
    WalkAllocations("CoUninitialize", S_OK, [] {
        CoInitialize(nullptr);
        CoUninitialize();
        return S_OK;
    }, [] {});
}

}  // namespace
}  // namespace kelvo_test
