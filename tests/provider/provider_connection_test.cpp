// The stand-in's side of what a provider keeps per connection and of the
// values it works out on first read, seen through COM as the library uses
// it: one services object sends all its queries through one connection of
// the provider, and IWbemClassObject::Get works a deferred value out once.
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/wmi_provider.h"
#include "tests/harness/com_ptr.h"
#include "platform/platform_handles.h"
#include "platform/wmi_platform.h"

namespace kelvo_test {
namespace {

using kelvo_com::WmiObjectData;
using kelvo_com::WmiValue;

// Answers "Thing" with one object whose "Serial" names the connection that
// answered and whose "Costly" is worked out on first read.
class ConnectionProvider : public kelvo_com::WmiProvider {
public:
    explicit ConnectionProvider(bool keepsConnections) : m_keepsConnections(keepsConnections) {}

    HRESULT QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) override {
        return Answer(className, "none", objects);
    }
    bool WatchesSteps() const override { return false; }
    std::unique_ptr<kelvo_com::WmiProviderConnection> OpenConnection() override {
        if (!m_keepsConnections) return nullptr;
        return std::make_unique<Connection>(*this, "connection " + std::to_string(++m_connections));
    }

    int connections() const { return m_connections; }
    std::atomic<int> computed{0};
    std::atomic<int> failuresToCome{0};

private:
    class Connection : public kelvo_com::WmiProviderConnection {
    public:
        Connection(ConnectionProvider& owner, std::string name) : m_owner(owner), m_name(std::move(name)) {}
        HRESULT QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) override {
            return m_owner.Answer(className, m_name, objects);
        }

    private:
        ConnectionProvider& m_owner;
        std::string m_name;
    };

    HRESULT Answer(const std::string& className, const std::string& answeredBy, std::vector<WmiObjectData>* objects) {
        if (className != "Thing") return WBEM_E_INVALID_CLASS;
        WmiObjectData object;
        object.Set("Serial", WmiValue::Utf8(answeredBy));
        object.Set("Costly", kelvo_com::DeferredWmiValue([this] {
            if (failuresToCome > 0) {
                --failuresToCome;
                throw std::bad_alloc();
            }
            ++computed;
            return WmiValue::Int32(42);
        }));
        objects->assign(1, object);
        return WBEM_S_NO_ERROR;
    }

    bool m_keepsConnections;
    int m_connections = 0;
};

class ProviderConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(S_OK, CoInitialize(nullptr)); }
    void TearDown() override {
        kelvo_com::SetWmiProvider(nullptr);
        CoUninitialize();
    }

    void Install(ConnectionProvider& provider) { kelvo_com::SetWmiProvider(&provider); }

    void Connect(ComPtr<IWbemServices>* services) {
        ComPtr<IWbemLocator> locator;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                         locator.ReceiveVoid()));
        ScopedBstr name(SysAllocString(u"\\\\.\\root\\cimv2"));
        ASSERT_EQ(S_OK, locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                               services->Receive()));
    }

    // The one object of "select * from Thing".
    void QueryThing(IWbemServices* services, ComPtr<IWbemClassObject>* object) {
        ScopedBstr wql(SysAllocString(u"WQL"));
        ScopedBstr query(SysAllocString(u"select * from Thing"));
        ComPtr<IEnumWbemClassObject> enumerator;
        ASSERT_EQ(S_OK, services->ExecQuery(wql.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY, nullptr,
                                            enumerator.Receive()));
        ULONG returned = 0;
        ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object->Receive(), &returned));
        ASSERT_EQ(returned, 1u);
    }

    std::string SerialOf(IWbemClassObject* object) {
        ScopedVariant value;
        EXPECT_EQ(S_OK, object->Get(u"Serial", 0, value.Receive(), nullptr, nullptr));
        std::string text;
        if (value.Get().vt != VT_BSTR) return "(not a string)";
        for (UINT i = 0; i < SysStringLen(value.Get().bstrVal); ++i) text += static_cast<char>(value.Get().bstrVal[i]);
        return text;
    }
};

// Every query of one ConnectServer goes through the one connection the
// provider opened for it, asked for at the first query; the next
// ConnectServer gets a connection of its own.
TEST_F(ProviderConnectionTest, SendsTheQueriesOfOneConnectionThroughOneProviderConnection) {
    ConnectionProvider provider(true);
    Install(provider);
    ComPtr<IWbemServices> first;
    Connect(&first);
    EXPECT_EQ(provider.connections(), 0);
    ComPtr<IWbemClassObject> a, b, c;
    QueryThing(first.Get(), &a);
    QueryThing(first.Get(), &b);
    EXPECT_EQ(SerialOf(a.Get()), "connection 1");
    EXPECT_EQ(SerialOf(b.Get()), "connection 1");

    ComPtr<IWbemServices> second;
    Connect(&second);
    QueryThing(second.Get(), &c);
    EXPECT_EQ(SerialOf(c.Get()), "connection 2");
    EXPECT_EQ(provider.connections(), 2);
}

// A provider that keeps nothing per connection answers each query itself.
TEST_F(ProviderConnectionTest, AsksAProviderWithoutConnectionsForEachQuery) {
    ConnectionProvider provider(false);
    Install(provider);
    ComPtr<IWbemServices> services;
    Connect(&services);
    ComPtr<IWbemClassObject> object;
    QueryThing(services.Get(), &object);
    EXPECT_EQ(SerialOf(object.Get()), "none");
}

// A deferred value is worked out at its first Get and kept; running out of
// memory while working it out fails that Get alone, and the next works it
// out again.
TEST_F(ProviderConnectionTest, WorksADeferredValueOutOnceAtItsFirstGet) {
    ConnectionProvider provider(true);
    Install(provider);
    ComPtr<IWbemServices> services;
    Connect(&services);
    ComPtr<IWbemClassObject> object;
    QueryThing(services.Get(), &object);
    EXPECT_EQ(provider.computed, 0);

    provider.failuresToCome = 1;
    ScopedVariant value;
    EXPECT_EQ(WBEM_E_OUT_OF_MEMORY, object->Get(u"Costly", 0, value.Receive(), nullptr, nullptr));
    EXPECT_EQ(value.Get().vt, VT_EMPTY);
    CIMTYPE type = 0;
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(S_OK, object->Get(u"Costly", 0, value.Receive(), &type, nullptr));
        EXPECT_EQ(value.Get().vt, VT_I4);
        EXPECT_EQ(value.Get().lVal, 42);
        EXPECT_EQ(type, CIM_SINT32);
    }
    EXPECT_EQ(provider.computed, 1);
}

}  // namespace
}  // namespace kelvo_test
