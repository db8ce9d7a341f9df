// The classes CoCreateInstance can make: only the WMI locator, an in-process
// server, as on a machine where nothing else is registered.
#include "platform/com/com_apartment.h"
#include "platform/com/wbem_interfaces.h"
#include "platform/com/platform_call_seam.h"
#include "platform/com/thread_apartment.h"
#include "platform/com/wbem_locator.h"

namespace kelvo_com {

namespace {

// clsid is a reference, so a row holds no copy of the identifier and must name an object that
// outlives the table.
struct RegisteredClass {
    const CLSID& clsid;
    HRESULT (*create)(REFIID riid, void** ppv);
};

const RegisteredClass kClasses[] = {
    {CLSID_WbemLocator, &CreateWbemLocator},
};

}  // namespace

}  // namespace kelvo_com

using namespace kelvo_com;

extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                    LPVOID* ppv) {
    // Cleared before the provider is asked, since writing the arguments may allocate and throw;
    // each early return below then leaves null.
    if (ppv != nullptr) *ppv = nullptr;
    return GuardStep(E_OUTOFMEMORY, [&] {
        const HRESULT answer = AskProvider(PlatformStep::CoCreateInstance, [&] {
            return StepArgs{GuidArg(rclsid), PointerArg(pUnkOuter), HexArg(dwClsContext), GuidArg(riid)};
        });
        if (FAILED(answer)) return answer;
        if (ppv == nullptr) return E_POINTER;
        // The order of the checks decides the code: a null ppv on a thread without COM gives
        // E_POINTER.
        if (!ThreadHasCom()) return CO_E_NOTINITIALIZED;
        if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
        for (const RegisteredClass& registered : kClasses) {
            if (registered.clsid != rclsid) continue;
            // CLSCTX_LOCAL_SERVER alone (0x4) shares no bit with 0x1 and ends here; CLSCTX_ALL
            // (0x17) passes.
            if ((dwClsContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
            return StepResult(answer, registered.create(riid, ppv));
        }
        return REGDB_E_CLASSNOTREG;
    });
}
