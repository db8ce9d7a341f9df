// The provider seam: every step is shown to the provider with its arguments
// first, a failing answer makes the step fail with no effect, another success
// code passes through, and every reference change is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/platform/stand_in_fixture.h"

namespace kelvo_test {
namespace {

using kelvo_com::CurrentApartment;

// A failure the tests put in the provider's mouth; getting it back shows that the answer came
// through unchanged.
const HRESULT kRefused = WBEM_E_ACCESS_DENIED;
// Succeeds without being S_OK, so it shows whether a step keeps the provider's code or replaces
// it.
const HRESULT kPartialResults = KelvoHresult(0x00040010u);  // WBEM_S_PARTIAL_RESULTS

// Apartment state belongs to a thread, so a new one starts uninitialised, unlike the test's own.
// The join lets the check capture locals by reference and makes its effects visible before the
// test goes on.
template <typename Check>
void OnFreshThread(Check check) {
    std::thread thread(check);
    thread.join();
}

class ProviderSeamTest : public StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        // The order matters, as the tests expect eth0 first and eth1 second. Only eth0 has
        // Installed, which lets a Get on eth1 fail by itself.
        provider.AddObject("Win32_NetworkAdapter")
            .Set("Name", WmiValue::Utf8("eth0"))
            .Set("Installed", WmiValue::Bool(true));
        provider.AddObject("Win32_NetworkAdapter").Set("Name", WmiValue::Utf8("eth1"));
    }

    void TearDown() override {
        // Members are destroyed after TearDown, so without these calls their references would
        // still be held while the base class ends the test.
        object.Reset();
        enumerator.Reset();
        services.Reset();
        StandInTest::TearDown();
    }

    // The services object, a fresh enumerator of the adapters and its first object.
    void Prepare() {
        // A failed ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        // On return the enumerator has given out eth0, and its next step is number 2.
        ASSERT_EQ(S_OK, Connect(&services));
        ASSERT_EQ(S_OK, Query(services.Get(), u"select * from Win32_NetworkAdapter", &enumerator));
        ULONG returned = 0;
        ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    }

    ComPtr<IWbemServices> services;
    ComPtr<IEnumWbemClassObject> enumerator;
    ComPtr<IWbemClassObject> object;
};

TEST_F(ProviderSeamTest, AFailingInitialisationChangesNoApartment) {
    // CoInitialize and CoInitializeEx are given their answers separately, although both set up an
    // apartment.
    provider.FailCoInitialize(kRefused);
    provider.Answer(PlatformStep::CoInitializeEx, kRefused);
    OnFreshThread([] {
        EXPECT_EQ(kRefused, CoInitialize(nullptr));
        EXPECT_EQ(kRefused, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        EXPECT_EQ(0, CurrentApartment().initCount);
    });
    // The test thread's own initialisation is untouched as well.
    EXPECT_EQ(kRefused, CoInitialize(nullptr));
    // The 1 is the fixture's initialisation; the refused call neither added to it nor took it
    // away.
    EXPECT_EQ(1, CurrentApartment().initCount);
}

TEST_F(ProviderSeamTest, FailingStepsReturnTheCodeAndMakeNothing) {
    // Has to come before the answers are set, as the same refusals would stop the preparation too.
    // The locator below is made early for the same reason.
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                     locator.ReceiveVoid()));
    provider.FailCoCreateInstance(kRefused);
    provider.FailConnectServer(kRefused);
    provider.FailProxyBlanket(kRefused);
    provider.FailExecQuery("Win32_NetworkAdapter", kRefused);
    // Counted with everything prepared, so the comparison at the end shows whether one of the four
    // refused steps left an object behind.
    const long alive = kelvo_com::LiveObjectCount();

    void* created = &created;
    EXPECT_EQ(kRefused, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                         &created));
    EXPECT_EQ(nullptr, created);

    ScopedBstr name(SysAllocString(u"root\\cimv2"));
    // A borrowed, non-null pointer without a reference of its own: the call can overwrite it with
    // null and nothing is lost.
    IWbemServices* connected = services.Get();
    EXPECT_EQ(kRefused, locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, &connected));
    EXPECT_EQ(nullptr, connected);

    EXPECT_EQ(kRefused, CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                          RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE));

    ComPtr<IEnumWbemClassObject> second;
    EXPECT_EQ(kRefused, Query(services.Get(), u"select * from Win32_NetworkAdapter", &second));
    // Nothing was handed out, so the pointer is as empty as it began.
    EXPECT_FALSE(second);
    EXPECT_EQ(alive, kelvo_com::LiveObjectCount());
}

TEST_F(ProviderSeamTest, AFailingNextHandsOutNothingAndDoesNotMoveOn) {
    ASSERT_NO_FATAL_FAILURE(Prepare());
    // Number 2 is the step that would give eth1, since Prepare has used the first.
    provider.FailNext("Win32_NetworkAdapter", 2, kRefused);
    // Both outputs begin with values a failure must replace: a borrowed object and a count of 1.
    IWbemClassObject* next = object.Get();
    ULONG returned = 1;
    EXPECT_EQ(kRefused, enumerator->Next(WBEM_INFINITE, 1, &next, &returned));
    EXPECT_EQ(nullptr, next);
    EXPECT_EQ(0u, returned);
    // The repeated call gets eth1, so the refused one did not use that object up.
    ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    ScopedVariant value;
    ASSERT_EQ(S_OK, object->Get(u"Name", 0, value.Receive(), nullptr, nullptr));
    EXPECT_EQ("eth1", Utf8Of(value.Get().bstrVal));
}

TEST_F(ProviderSeamTest, AFailingGetLeavesTheVariantAlone) {
    ASSERT_NO_FATAL_FAILURE(Prepare());
    provider.FailGet("Win32_NetworkAdapter", "Name", kRefused);
    VARIANT value;
    VariantInit(&value);
    // A recognisable number in the variant and -1 in the type show a write of any kind. This
    // differs from the steps that hand out objects, which set their outputs to null on failure.
    value.vt = VT_I4;
    value.lVal = 42;
    CIMTYPE type = -1;
    EXPECT_EQ(kRefused, object->Get(u"Name", 0, &value, &type, nullptr));
    EXPECT_EQ(VT_I4, value.vt);
    EXPECT_EQ(42, value.lVal);
    EXPECT_EQ(-1, type);
}

TEST_F(ProviderSeamTest, OtherSuccessCodesLetTheStepRunAndComeBack) {
    provider.FailCoInitialize(S_FALSE);
    OnFreshThread([] {
        EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
        EXPECT_EQ(1, CurrentApartment().initCount);
        CoUninitialize();
    });
    ASSERT_NO_FATAL_FAILURE(Prepare());
    provider.Answer(PlatformStep::Next, kPartialResults);
    provider.FailGet("Win32_NetworkAdapter", "Name", WBEM_S_FALSE);
    provider.FailGet("Win32_NetworkAdapter", "Missing", WBEM_S_FALSE);

    ULONG returned = 0;
    EXPECT_EQ(kPartialResults, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    ASSERT_EQ(1u, returned);
    ScopedVariant value;
    EXPECT_EQ(WBEM_S_FALSE, object->Get(u"Name", 0, value.Receive(), nullptr, nullptr));
    ASSERT_EQ(VT_BSTR, value.Get().vt);
    EXPECT_EQ("eth1", Utf8Of(value.Get().bstrVal));
    // A step that fails of itself keeps its own error.
    EXPECT_EQ(WBEM_E_NOT_FOUND, object->Get(u"Missing", 0, value.Receive(), nullptr, nullptr));
}

TEST_F(ProviderSeamTest, AStalledNextRunsOutOnlyForACallerWithATimeout) {
    ASSERT_NO_FATAL_FAILURE(Prepare());
    provider.StallNext("Win32_NetworkAdapter", 2);
    // Step 3 is stalled as well because it is the call without a limit below: it must get its
    // object in spite of the stall. Steps are numbered for each enumerator, so every fresh one
    // begins at 1 again.
    provider.StallNext("Win32_NetworkAdapter", 3);
    // Polling, a short wait and two minutes, in milliseconds, must all give the same timed-out
    // answer.
    for (LONG timeout : {0, 50, 120000}) {
        SCOPED_TRACE(timeout);
        ComPtr<IEnumWbemClassObject> fresh;
        ASSERT_EQ(S_OK, Query(services.Get(), u"select * from Win32_NetworkAdapter", &fresh));
        ULONG returned = 1;
        // Serves as a non-null marker alone: it owns no reference, and the next line may release
        // the object it names, so it must not be followed.
        IWbemClassObject* next = object.Get();
        ASSERT_EQ(S_OK, fresh->Next(timeout, 1, object.Receive(), &returned)) << "the first step does not stall";
        EXPECT_EQ(WBEM_S_TIMEDOUT, fresh->Next(timeout, 1, &next, &returned));
        EXPECT_EQ(nullptr, next);
        EXPECT_EQ(0u, returned);
        // The enumerator stays where it was: a caller that waits without
        // limit gets the second object.
        ASSERT_EQ(S_OK, fresh->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
        ASSERT_EQ(1u, returned);
        ScopedVariant value;
        ASSERT_EQ(S_OK, object->Get(u"Name", 0, value.Receive(), nullptr, nullptr));
        EXPECT_EQ("eth1", Utf8Of(value.Get().bstrVal));
    }
}

TEST_F(ProviderSeamTest, AStalledConnectServerTimesOutOnlyWithTheMaximumWait) {
    // Stays in force for both connections below; they differ in the maximum-wait flag, and the one
    // without it goes through.
    provider.StallConnectServer();
    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                     locator.ReceiveVoid()));
    ScopedBstr name(SysAllocString(u"root\\cimv2"));
    IWbemServices* connected = nullptr;
    EXPECT_EQ(WBEM_E_TIMED_OUT, locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr,
                                                       WBEM_FLAG_CONNECT_USE_MAX_WAIT, nullptr, nullptr, &connected));
    EXPECT_EQ(nullptr, connected);
    ASSERT_EQ(S_OK, locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                           services.Receive()));
    EXPECT_TRUE(services);
}

// The class name and index have defaults because steps outside a class, such as CoCreateInstance,
// are recorded with an empty name and index 0.
PlatformCall Expected(PlatformStep step, std::vector<std::string> args, std::string className = "", int index = 0) {
    PlatformCall call;
    call.step = step;
    call.args = std::move(args);
    call.className = std::move(className);
    call.index = index;
    return call;
}

// Turns a call into one line, so a mismatch prints readable text. The second Next reads, after its
// step name, " [-1] [1] on 'Win32_NetworkAdapter' #2".
std::string Describe(const PlatformCall& call) {
    std::string text = kelvo_com::PlatformStepName(call.step);
    for (const std::string& arg : call.args) text += " [" + arg + "]";
    return text + " on '" + call.className + "' #" + std::to_string(call.index);
}

TEST_F(ProviderSeamTest, EveryCallIsRecordedWithItsArgumentsAsText) {
    // Drops what the fixture's set-up recorded, so the list starts with the call below.
    provider.ClearRecord();
    ComPtr<IWbemLocator> locator;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                     locator.ReceiveVoid()));
    ScopedBstr name(SysAllocString(u"\\\\.\\root\\cimv2"));
    ASSERT_EQ(S_OK, locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                           services.Receive()));
    ASSERT_EQ(S_OK, CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                      RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE));
    // The two spaces after "from" are deliberate: the record must keep the query as given, and the
    // class name must still be found in it.
    ASSERT_EQ(S_OK, Query(services.Get(), u"select * from  Win32_NetworkAdapter", &enumerator));
    ULONG returned = 0;
    ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    ScopedVariant value;
    // The second object has no Installed, so the step fails, but it must appear in the record like
    // a successful one.
    EXPECT_EQ(WBEM_E_NOT_FOUND, object->Get(u"Installed", 0, value.Receive(), nullptr, nullptr));
    ScopedBstr principal(SysAllocString(u"host/\u00E9"));
    int marker = 0;
    // Changes every argument after the proxy to show how each is written: the default
    // authentication service, all bits set, becomes 4294967295, 0x20 becomes 32, and the marker
    // pointer becomes "set" so that no address enters the record. The result is left unchecked,
    // since the record is what counts.
    CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_DEFAULT, 1, principal.Get(), 2, 4, &marker, 0x20);
    OnFreshThread([&marker] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // Asks for another threading model on the same thread, with a non-null reserved pointer.
        // It must be recorded whatever it returns, and one CoUninitialize follows for the first
        // call.
        CoInitializeEx(&marker, 0x6);
        CoUninitialize();
    });

    // In the order of the calls above; the fresh thread's come last because it starts after the
    // others and is joined before the record is read.
    const std::vector<PlatformCall> expected = {
        Expected(PlatformStep::CoCreateInstance, {"{4590F811-1D3A-11D0-891F-00AA004B2E24}", "null", "0x1",
                                                  "{DC12A687-737F-11CF-884D-00AA004B2E24}"}),
        Expected(PlatformStep::ConnectServer, {"\\\\.\\root\\cimv2", "null", "null", "null", "0x0", "null", "null"}),
        Expected(PlatformStep::CoSetProxyBlanket, {"10", "0", "null", "3", "3", "null", "0"}),
        Expected(PlatformStep::ExecQuery, {"WQL", "select * from  Win32_NetworkAdapter", "0x20", "null"},
                 "Win32_NetworkAdapter"),
        Expected(PlatformStep::Next, {"-1", "1"}, "Win32_NetworkAdapter", 1),
        Expected(PlatformStep::Next, {"-1", "1"}, "Win32_NetworkAdapter", 2),
        Expected(PlatformStep::Get, {"Installed", "0x0"}, "Win32_NetworkAdapter", 1),
        Expected(PlatformStep::CoSetProxyBlanket, {"4294967295", "1", "host/\xC3\xA9", "2", "4", "set", "32"}),
        Expected(PlatformStep::CoInitializeEx, {"null", "MTA"}),
        Expected(PlatformStep::CoInitializeEx, {"set", "0x6"}),
        Expected(PlatformStep::CoUninitialize, {}),
    };
    const std::vector<PlatformCall> calls = provider.Calls();
    // Must stop the test on a difference, since the loop below uses one index for both lists.
    ASSERT_EQ(expected.size(), calls.size()) << provider.JournalText();
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(Describe(expected[i]), Describe(calls[i]));
}

TEST_F(ProviderSeamTest, CoUninitializeIsAlwaysReportedAndCannotFail) {
    // CoUninitialize returns nothing, so this refusal has no way to reach the caller and must not
    // keep the count from falling.
    provider.Answer(PlatformStep::CoUninitialize, kRefused);
    OnFreshThread([] {
        // A call without an initialisation is reported too, but must not push the count below
        // zero: otherwise the pair after it would end at -1 and not at 0.
        CoUninitialize();
        ASSERT_EQ(S_OK, CoInitialize(nullptr));
        CoUninitialize();
        EXPECT_EQ(0, CurrentApartment().initCount);
    });
    EXPECT_EQ(2, provider.UninitializeCount());
}

TEST_F(ProviderSeamTest, EveryReferenceChangeIsReported) {
    provider.ClearRecord();
    // Raw pointers are used so that each reference change is written out here, with no smart
    // pointer adding its own.
    IWbemLocator* locator = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                     reinterpret_cast<void**>(&locator)));
    locator->AddRef();
    IUnknown* unknown = nullptr;
    locator->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
    unknown->Release();
    locator->Release();
    locator->Release();
    const std::vector<ReferenceEvent> events = provider.References();
    const int deltas[] = {+1, +1, +1, -1, -1, -1};
    // Creation gives 1, AddRef 2 and QueryInterface 3, and the three releases lead back to 0.
    const ULONG counts[] = {1, 2, 3, 2, 1, 0};
    ASSERT_EQ(6u, events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        // The object is gone by now, so the pointer is compared as an address and not followed.
        // All six events name the same identity, including those made through the IUnknown
        // pointer.
        EXPECT_EQ(static_cast<const void*>(static_cast<IUnknown*>(locator)), events[i].object);
        EXPECT_EQ("IWbemLocator", events[i].kind);
        EXPECT_EQ(deltas[i], events[i].delta);
        EXPECT_EQ(counts[i], events[i].countAfter);
    }
}

TEST_F(ProviderSeamTest, AQuerySeesTheObjectsOfItsMoment) {
    ASSERT_NO_FATAL_FAILURE(Prepare());
    // Added after the query of Prepare, so that enumerator still ends after eth1 while the later
    // query finds three objects.
    provider.AddObject("Win32_NetworkAdapter").Set("Name", WmiValue::Utf8("late"));
    ULONG returned = 0;
    EXPECT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    EXPECT_EQ(WBEM_S_FALSE, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    ComPtr<IEnumWbemClassObject> later;
    ASSERT_EQ(S_OK, Query(services.Get(), u"select * from Win32_NetworkAdapter", &later));
    IWbemClassObject* objects[4] = {};
    // Four are asked for and three exist: the call says WBEM_S_FALSE and still hands out the
    // three. Testing for S_OK alone would lose them.
    EXPECT_EQ(WBEM_S_FALSE, later->Next(WBEM_INFINITE, 4, objects, &returned));
    ASSERT_EQ(3u, returned);
    // Each returned pointer carries a reference that belongs to the caller.
    for (ULONG i = 0; i < returned; ++i) objects[i]->Release();
}

TEST(ProviderInstallTest, TheScopedInstallPutsBackWhatWasThere) {
    // The live provider is what serves when nothing is installed, and what each level must lead
    // back to.
    kelvo_com::WmiProvider* live = &kelvo_com::LiveProvider();
    EXPECT_EQ(live, &kelvo_com::CurrentWmiProvider());
    ScriptedProvider outer;
    {
        ScopedProviderInstall installOuter(outer);
        EXPECT_EQ(&outer, &kelvo_com::CurrentWmiProvider());
        ScriptedProvider inner;
        {
            ScopedProviderInstall installInner(inner);
            EXPECT_EQ(&inner, &kelvo_com::CurrentWmiProvider());
        }
        EXPECT_EQ(&outer, &kelvo_com::CurrentWmiProvider());
        // Setting null brings the live provider back, and the call returns the one it replaced.
        EXPECT_EQ(&outer, kelvo_com::SetWmiProvider(nullptr));
        EXPECT_EQ(live, &kelvo_com::CurrentWmiProvider());
        // Puts the outer provider back before its scope ends, so the scoped install finds the
        // state it set up.
        EXPECT_EQ(live, kelvo_com::SetWmiProvider(&outer));
    }
    EXPECT_EQ(live, &kelvo_com::CurrentWmiProvider());
}

// Many threads at once each connect, query and read; the provider sees every
// call and every reference comes back.
TEST(ProviderThreadsTest, ThreadsAtOnceShareTheProviderSafely) {
    // Declared before the install, so it is destroyed after it and is never the current provider
    // once gone.
    ScriptedProvider provider;
    provider.AddObject("Win32_Processor").Set("ProcessorId", WmiValue::Utf8("BFEBFBFF000906EA"));
    ScopedProviderInstall install(provider);
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    // Successes are counted atomically and checked once at the end, so the threads need no test
    // macros of their own.
    std::atomic<int> reads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&reads] {
            for (int round = 0; round < kRounds; ++round) {
                // Giving up here leaves fewer than 200 reads, so the totals below would show it.
                if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
                {
                    // The inner block releases all these before CoUninitialize, which must come
                    // after the last use of COM on the thread.
                    ComPtr<IWbemLocator> locator;
                    ComPtr<IWbemServices> services;
                    ComPtr<IEnumWbemClassObject> enumerator;
                    ComPtr<IWbemClassObject> object;
                    ScopedBstr name(SysAllocString(u"root\\cimv2"));
                    ScopedBstr wql(SysAllocString(u"WQL"));
                    ScopedBstr query(SysAllocString(u"select * from Win32_Processor"));
                    ULONG returned = 0;
                    ScopedVariant value;
                    // The chain stops at the first failure, so no null pointer is followed. Next
                    // is compared with S_OK because WBEM_S_FALSE also counts as success but would
                    // give no object for Get to use.
                    if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                                   locator.ReceiveVoid())) &&
                        SUCCEEDED(locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                                         services.Receive())) &&
                        SUCCEEDED(services->ExecQuery(wql.Get(), query.Get(), 0x20, nullptr, enumerator.Receive())) &&
                        enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned) == S_OK &&
                        object->Get(u"ProcessorId", 0, value.Receive(), nullptr, nullptr) == S_OK) {
                        ++reads;
                    }
                }
                CoUninitialize();
            }
        });
    }
    // All threads must end before the totals are read and before the provider they use goes away.
    for (std::thread& thread : threads) thread.join();
    // Eight threads with 25 rounds each make 200 reads, and the provider must have seen as many
    // Gets and as many CoUninitialize calls; a lost update in its record would show as a smaller
    // number.
    EXPECT_EQ(kThreads * kRounds, reads.load());
    EXPECT_EQ(kThreads * kRounds, provider.CountOf(PlatformStep::Get));
    EXPECT_EQ(kThreads * kRounds, provider.UninitializeCount());
    EXPECT_TRUE(provider.NothingHeld());
}

}  // namespace
}  // namespace kelvo_test
