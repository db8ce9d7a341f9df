#include "platform/com/wbem_services.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/com/platform_call_seam.h"
#include "platform/com/stand_in_object.h"
#include "platform/com/wbem_enumerator.h"
#include "platform/com/wbem_kinds.h"
#include "platform/com/wql_query.h"

namespace kelvo_com {

namespace {

// Each query asks the current provider for its class's objects and hands the
// snapshot to a new enumerator. The services object stands for one
// connection: at its first query it asks the provider for what the provider
// keeps per connection, and sends every later query through that, so that
// the queries of one connection may answer from one reading of the machine.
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
            if ((lFlags & WBEM_FLAG_RETURN_IMMEDIATELY) != 0) {
                // Semisynchronous, as WMI runs it: the machine is read at the
                // first Next, within that call's timeout.
                return StepResult(answer, CreatePendingWbemEnumerator(className, PendingQuery(className), ppEnum));
            }
            std::vector<WmiObjectData> objects;
            const HRESULT found = Query(className, ReadingDeadline(), &objects);
            if (FAILED(found)) return found;
            return StepResult(answer, CreateWbemEnumerator(className, std::move(objects), ppEnum));
        });
    }

protected:
    ~CWbemServices() override = default;

private:
    // The provider's side of this connection. Installing another provider
    // (a test does) starts a connection with that one; null where the
    // provider keeps nothing per connection.
    std::shared_ptr<WmiProviderConnection> Connection(WmiProvider& provider) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_connectionOf != &provider) {
            m_connection = provider.OpenConnection();
            m_connectionOf = &provider;
        }
        return m_connection;
    }

    // The provider's answer through this connection's state.
    HRESULT Query(const std::string& className, const ReadingDeadline& deadline, std::vector<WmiObjectData>* objects) {
        return PendingQuery(className)(deadline, objects);
    }

    // The same, to be made now or later (by the query's enumerator): it
    // holds the provider's side of the connection, or where the provider
    // keeps none, the provider, which a test keeps installed while its
    // queries run.
    PendingReading PendingQuery(const std::string& className) {
        WmiProvider& provider = CurrentWmiProvider();
        std::shared_ptr<WmiProviderConnection> connection = Connection(provider);
        return [connection, &provider, className](const ReadingDeadline& deadline,
                                                  std::vector<WmiObjectData>* objects) {
            return connection != nullptr ? connection->QueryClassWithin(className, deadline, objects)
                                         : provider.QueryClass(className, objects);
        };
    }

    std::mutex m_mutex;
    const WmiProvider* m_connectionOf = nullptr;
    std::shared_ptr<WmiProviderConnection> m_connection;  // null: the provider keeps nothing
};

}  // namespace

HRESULT CreateWbemServices(IWbemServices** ppServices) {
    return MakeStandInObject<CWbemServices>(WBEM_E_OUT_OF_MEMORY, ppServices);
}

}  // namespace kelvo_com
