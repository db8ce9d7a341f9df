/*
 * Answers a caller's attempt to connect to WMI, accepting just the local root\cimv2 namespace and
 * no credentials. CreateWbemLocator makes the locator if the requested interface fits. Its
 * ConnectServer nulls the out-pointer, asks the provider, checks the arguments and then creates
 * the services object the caller goes on with. The locator keeps nothing from one connection to
 * the next.
 */
#include "platform/com/wbem_locator.h"

#include <string>

#include "platform/ascii_text.h"
#include "platform/com/platform_call_seam.h"
#include "platform/com/stand_in_object.h"
#include "platform/com/wbem_interfaces.h"
#include "platform/com/wbem_kinds.h"
#include "platform/com/wbem_services.h"

namespace kelvo_com {

namespace {

// The local root\cimv2 namespace in the forms WMI accepts for it; '/' may
// stand for '\' anywhere.
bool IsLocalCimv2(std::u16string_view name) {
    std::u16string path(name);
    // Changes a copy, not the caller's text. "//./ROOT/cimv2" becomes "\\.\ROOT\cimv2" and matches
    // the second form; a trailing slash would match none.
    for (char16_t& c : path) {
        if (c == u'/') c = u'\\';
    }
    for (const char16_t* local : {u"root\\cimv2", u"\\\\.\\root\\cimv2", u"\\\\localhost\\root\\cimv2"}) {
        if (EqualsIgnoringAsciiCase(path, local)) return true;
    }
    return false;
}

// An empty BSTR counts as not given, so empty credentials still connect as the caller.
bool IsGiven(const BSTR text) { return text != nullptr && SysStringLen(text) != 0; }

constexpr LONG kKnownConnectFlags = WBEM_FLAG_CONNECT_REPOSITORY_ONLY | WBEM_FLAG_CONNECT_USE_MAX_WAIT;

class CWbemLocator final : public CStandInObject<IWbemLocator> {
public:
    CWbemLocator() : CStandInObject(kLocatorKind, IID_IWbemLocator) {}

    HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR strNetworkResource, const BSTR strUser,
                                            const BSTR strPassword, const BSTR strLocale, LONG lSecurityFlags,
                                            const BSTR strAuthority, IWbemContext* pCtx,
                                            IWbemServices** ppNamespace) override {
        if (ppNamespace != nullptr) *ppNamespace = nullptr;
        return GuardStep(WBEM_E_OUT_OF_MEMORY, [&] {
            HRESULT answer = AskProvider(PlatformStep::ConnectServer, [&] {
                return StepArgs{BstrArg(strNetworkResource), BstrArg(strUser), BstrArg(strPassword),
                                BstrArg(strLocale), HexArg(static_cast<uint32_t>(lSecurityFlags)),
                                BstrArg(strAuthority), PointerArg(pCtx)};
            });
            if (FAILED(answer)) return answer;
            if (ppNamespace == nullptr || strNetworkResource == nullptr) return WBEM_E_INVALID_PARAMETER;
            // Refuses any bit besides 0x40 and 0x80: 0xC0 passes, 0x41 does not.
            if ((lSecurityFlags & ~kKnownConnectFlags) != 0) return WBEM_E_INVALID_PARAMETER;
            // Checked before the credentials, so a wrong namespace given with a user name yields
            // WBEM_E_INVALID_NAMESPACE.
            if (!IsLocalCimv2(BstrView(strNetworkResource))) return WBEM_E_INVALID_NAMESPACE;
            if (IsGiven(strUser) || IsGiven(strPassword)) return WBEM_E_LOCAL_CREDENTIALS;
            if (answer == WBEM_S_TIMEDOUT) {
                // A stalled service: a caller who asked for WMI's maximum
                // wait gets WBEM_E_TIMED_OUT; any other waits it out.
                if ((lSecurityFlags & WBEM_FLAG_CONNECT_USE_MAX_WAIT) != 0) return WBEM_E_TIMED_OUT;
                answer = S_OK;
            }
            return StepResult(answer, CreateWbemServices(ppNamespace));
        });
    }

protected:
    ~CWbemLocator() override = default;
};

}  // namespace

HRESULT CreateWbemLocator(REFIID riid, void** ppv) {
    *ppv = nullptr;
    // Tested before anything is built, so a refused interface creates no object and reports no
    // reference.
    if (!CWbemLocator::Supports(riid, IID_IWbemLocator)) return E_NOINTERFACE;
    IWbemLocator* locator = nullptr;
    // The object's one reference goes straight to the caller, with no AddRef. On failure locator
    // stays null, and so does *ppv.
    const HRESULT made = MakeStandInObject<CWbemLocator>(E_OUTOFMEMORY, &locator);
    *ppv = locator;
    return made;
}

}  // namespace kelvo_com
