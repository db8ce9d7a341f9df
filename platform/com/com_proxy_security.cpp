// Proxy security: only the objects that stand for the WMI service are
// proxies; the blanket itself has nothing to change in one process.
#include "platform/com/com_apartment.h"
#include "platform/com/platform_call_seam.h"
#include "platform/com/thread_apartment.h"
#include "platform/com/wbem_kinds.h"

using namespace kelvo_com;

namespace {

// As COM's own CoSetProxyBlanket asks the object for IClientSecurity, this
// one asks for the interface only the stand-in's proxies answer, and gives
// the reference back at once.
bool IsProxy(IUnknown* pObject) {
    IUnknown* pProxy = nullptr;
    if (FAILED(pObject->QueryInterface(kIidStandInProxy, reinterpret_cast<void**>(&pProxy))) || pProxy == nullptr) {
        return false;
    }
    pProxy->Release();
    return true;
}

}  // namespace

extern "C" HRESULT CoSetProxyBlanket(IUnknown* pProxy, DWORD dwAuthnSvc, DWORD dwAuthzSvc, OLECHAR* pServerPrincName,
                                     DWORD dwAuthnLevel, DWORD dwImpLevel, RPC_AUTH_IDENTITY_HANDLE pAuthInfo,
                                     DWORD dwCapabilities) {
    return GuardStep(E_OUTOFMEMORY, [&] {
        const HRESULT answer = AskProvider(PlatformStep::CoSetProxyBlanket, [&] {
            return StepArgs{UnsignedArg(dwAuthnSvc),  UnsignedArg(dwAuthzSvc), TextArg(pServerPrincName),
                            UnsignedArg(dwAuthnLevel), UnsignedArg(dwImpLevel), PointerArg(pAuthInfo),
                            UnsignedArg(dwCapabilities)};
        });
        if (FAILED(answer)) return answer;
        if (!ThreadHasCom()) return CO_E_NOTINITIALIZED;
        if (pProxy == nullptr) return E_INVALIDARG;
        if (!IsProxy(pProxy)) return E_NOINTERFACE;
        return StepResult(answer, S_OK);
    });
}
