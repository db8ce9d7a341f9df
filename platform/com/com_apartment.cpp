// Per-thread apartments: each thread keeps its own count of outstanding
// initialisations and the model the first of them chose.
#include "platform/com/com_apartment.h"

#include "platform/com/platform_call_seam.h"
#include "platform/com/thread_apartment.h"
#include "platform/com/wmi_provider.h"

namespace kelvo_com {

namespace {

// One copy per thread, so no lock is needed. The model in it counts only while initCount is above
// 0.
thread_local ApartmentState t_apartment;

constexpr DWORD kKnownInitFlags = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

// Only the two exact values get a short name; a model combined with further flags is reported in
// hexadecimal, so that no flag is lost from the report.
std::string ModelArg(DWORD dwCoInit) {
    if (dwCoInit == COINIT_APARTMENTTHREADED) return "STA";
    if (dwCoInit == COINIT_MULTITHREADED) return "MTA";
    return HexArg(dwCoInit);
}

// The first call fixes the thread's model. For STA, STA, MTA the results are S_OK, S_FALSE and
// RPC_E_CHANGED_MODE, and the count stays at 2: a refused call is not counted and so needs no
// CoUninitialize.
HRESULT EnterApartment(DWORD dwCoInit) {
    if ((dwCoInit & ~kKnownInitFlags) != 0) return E_INVALIDARG;
    const bool multithreaded = (dwCoInit & COINIT_APARTMENTTHREADED) == 0;
    if (t_apartment.initCount == 0) {
        t_apartment.multithreaded = multithreaded;
        t_apartment.initCount = 1;
        return S_OK;
    }
    if (t_apartment.multithreaded != multithreaded) return RPC_E_CHANGED_MODE;
    ++t_apartment.initCount;
    return S_FALSE;
}

}  // namespace

bool ThreadHasCom() { return t_apartment.initCount > 0; }

#if defined(KELVO_TEST_SEAM)
ApartmentState CurrentApartment() { return t_apartment; }
#endif

}  // namespace kelvo_com

using namespace kelvo_com;

extern "C" {

HRESULT CoInitialize(LPVOID pvReserved) {
    return GuardStep(E_OUTOFMEMORY, [&] {
        const HRESULT answer =
            AskProvider(PlatformStep::CoInitialize, [&] { return StepArgs{PointerArg(pvReserved)}; });
        // Returns before EnterApartment, so a failure from the provider leaves the thread's count
        // and model as they were.
        if (FAILED(answer)) return answer;
        return StepResult(answer, EnterApartment(COINIT_APARTMENTTHREADED));
    });
}

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    return GuardStep(E_OUTOFMEMORY, [&] {
        const HRESULT answer = AskProvider(PlatformStep::CoInitializeEx,
                                           [&] { return StepArgs{PointerArg(pvReserved), ModelArg(dwCoInit)}; });
        if (FAILED(answer)) return answer;
        return StepResult(answer, EnterApartment(dwCoInit));
    });
}

void CoUninitialize(void) {
    // The step cannot fail, so neither the provider's answer nor a report
    // lost to memory exhaustion changes what it does.
    GuardStep(S_OK, [] { return AskProvider(PlatformStep::CoUninitialize, [] { return StepArgs(); }); });
    // A surplus call is ignored; decrementing here would take the count past zero and upset later
    // initialisations.
    if (t_apartment.initCount == 0) return;
    // Only the call that balances the first initialisation leaves the apartment; after it the
    // thread may choose either model anew.
    if (--t_apartment.initCount == 0) t_apartment.multithreaded = false;
}

}  // extern "C"
