#include "platform/com/wbem_services.h"

#include <string>
#include <vector>

#include "platform/com/platform_call_seam.h"
#include "platform/com/stand_in_object.h"
#include "platform/com/utf_text.h"
#include "platform/com/wbem_enumerator.h"
#include "platform/com/wbem_kinds.h"
#include "platform/com/wql_query.h"

namespace kelvo_com {

namespace {

// Each query asks the current provider for its class's objects and hands the
// snapshot to a new enumerator; the services object itself holds nothing.
class CWbemServices final : public CStandInObject<IWbemServices> {
public:
    CWbemServices() : CStandInObject(kServicesKind, IID_IWbemServices) {}

    HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR strQueryLanguage, const BSTR strQuery, LONG lFlags,
                                        IWbemContext* pCtx, IEnumWbemClassObject** ppEnum) override {
        if (ppEnum != nullptr) *ppEnum = nullptr;
        return GuardStep(WBEM_E_OUT_OF_MEMORY, [&] {
            std::string className;
            const bool parsed = strQuery != nullptr && ParseSelectAllQuery(BstrView(strQuery), &className);
            if (!parsed) className.clear();
            const HRESULT answer = AskProvider(
                PlatformStep::ExecQuery,
                [&] {
                    return StepArgs{BstrArg(strQueryLanguage), BstrArg(strQuery), HexArg(static_cast<uint32_t>(lFlags)),
                                    PointerArg(pCtx)};
                },
                className);
            if (FAILED(answer)) return answer;
            if (ppEnum == nullptr || strQueryLanguage == nullptr || strQuery == nullptr) {
                return WBEM_E_INVALID_PARAMETER;
            }
            if (!EqualsIgnoringAsciiCase(BstrView(strQueryLanguage), u"WQL")) return WBEM_E_INVALID_QUERY_TYPE;
            if (!parsed) return WBEM_E_INVALID_QUERY;
            std::vector<WmiObjectData> objects;
            const HRESULT found = CurrentWmiProvider().QueryClass(className, &objects);
            if (FAILED(found)) return found;
            return StepResult(answer, CreateWbemEnumerator(className, std::move(objects), ppEnum));
        });
    }

protected:
    ~CWbemServices() override = default;
};

}  // namespace

HRESULT CreateWbemServices(IWbemServices** ppServices) {
    return MakeStandInObject<CWbemServices>(WBEM_E_OUT_OF_MEMORY, ppServices);
}

}  // namespace kelvo_com
