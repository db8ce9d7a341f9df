// Provider values and objects, the default provider hooks, and which provider
// is in place.
#include "platform/com/wmi_provider.h"

#include <atomic>

#include "platform/ascii_text.h"
#include "platform/registry/registry.h"
#include "platform/com/utf_text.h"

namespace kelvo_com {

WmiValue WmiValue::String(std::u16string value) {
    WmiValue result;
    result.type = VT_BSTR;
    result.text = std::move(value);
    return result;
}

WmiValue WmiValue::Utf8(const std::string& value) { return String(Utf8ToUtf16(value)); }

WmiValue WmiValue::Int32(int32_t value) {
    WmiValue result;
    result.type = VT_I4;
    result.number = value;
    return result;
}

WmiValue WmiValue::Byte(uint8_t value) {
    WmiValue result;
    result.type = VT_UI1;
    result.number = value;
    return result;
}

WmiValue WmiValue::Bool(bool value) {
    WmiValue result;
    result.type = VT_BOOL;
    result.flag = value;
    return result;
}

// Overwrites a match in place, so a replaced property keeps its position and its first spelling:
// setting "a", "b" and then "A" leaves "a", "b". Returns the object itself so that calls can be
// chained.
WmiObjectData& WmiObjectData::Set(const std::string& name, WmiValue value) {
    for (auto& property : properties) {
        if (EqualsIgnoringAsciiCase(property.first, name)) {
            property.second = std::move(value);
            return *this;
        }
    }
    properties.emplace_back(name, std::move(value));
    return *this;
}

namespace {

// Compares without building the UTF-16 form of the name when it is ASCII, as
// WMI's property names are, so that reading a property allocates nothing.
bool NameMatches(const std::string& utf8, std::u16string_view name) {
    // An ASCII name is its own UTF-16; one with other characters is
    // compared in UTF-16.
    for (char c : utf8) {
        // U+00E9, for example, is the two bytes C3 A9 in UTF-8 but one unit in UTF-16, so
        // comparing bytes with units would miss the match.
        if (static_cast<unsigned char>(c) >= 0x80) return EqualsIgnoringAsciiCase(Utf8ToUtf16(utf8), name);
    }
    return EqualsIgnoringAsciiCase(utf8, name);
}

}  // namespace

const WmiValue* WmiObjectData::Find(std::u16string_view name) const {
    for (const auto& property : properties) {
        if (NameMatches(property.first, name)) {
            // The pointer leads into the shared WmiDeferredValue or into the vector element. It
            // holds only while the property stays as it is: a Set that adds a property may move
            // the elements, and one that replaces this value may free the deferred one.
            return property.second.deferred ? &property.second.deferred->Value() : &property.second;
        }
    }
    return nullptr;
}

const char* PlatformStepName(PlatformStep step) {
    switch (step) {
        case PlatformStep::CoInitialize:
            return "CoInitialize";
        case PlatformStep::CoInitializeEx:
            return "CoInitializeEx";
        case PlatformStep::CoUninitialize:
            return "CoUninitialize";
        case PlatformStep::CoCreateInstance:
            return "CoCreateInstance";
        case PlatformStep::ConnectServer:
            return "ConnectServer";
        case PlatformStep::CoSetProxyBlanket:
            return "CoSetProxyBlanket";
        case PlatformStep::ExecQuery:
            return "ExecQuery";
        case PlatformStep::Next:
            return "Next";
        case PlatformStep::Get:
            return "Get";
        case PlatformStep::RegOpenKeyEx:
            return "RegOpenKeyEx";
        case PlatformStep::RegGetValue:
            return "RegGetValue";
        case PlatformStep::RegCloseKey:
            return "RegCloseKey";
        case PlatformStep::BCryptOpenAlgorithmProvider:
            return "BCryptOpenAlgorithmProvider";
        case PlatformStep::BCryptCloseAlgorithmProvider:
            return "BCryptCloseAlgorithmProvider";
        case PlatformStep::BCryptCreateHash:
            return "BCryptCreateHash";
        case PlatformStep::BCryptHashData:
            return "BCryptHashData";
        case PlatformStep::BCryptFinishHash:
            return "BCryptFinishHash";
        case PlatformStep::BCryptDestroyHash:
            return "BCryptDestroyHash";
    }
    // Reached only by a number cast to PlatformStep that matches no enumerator.
    return "?";
}

WmiProvider::~WmiProvider() = default;

HRESULT WmiProvider::OnCall(const PlatformCall&) { return S_OK; }

void WmiProvider::OnReference(const ReferenceEvent&) {}

bool WmiProvider::WatchesSteps() const { return true; }

// With null, CWbemServices sends each query to the provider's own QueryClass, and it still
// remembers the provider, so it does not ask again.
std::unique_ptr<WmiProviderConnection> WmiProvider::OpenConnection() { return nullptr; }

std::optional<CpuidRegisters> WmiProvider::Cpuid(uint32_t) { return std::nullopt; }

MachineFileAnswer WmiProvider::LookAtFile(const MachineFileRequest&) { return MachineFileAnswer(); }

LONG WmiProvider::OpenRegistryKey(const std::string&) { return ERROR_FILE_NOT_FOUND; }

LONG WmiProvider::ReadRegistryValue(const std::string&, const std::string&, RegistryValue*) {
    return ERROR_FILE_NOT_FOUND;
}

#if defined(KELVO_TEST_SEAM)
namespace {

// Null while the live provider is in place.
std::atomic<WmiProvider*> g_installed{nullptr};

}  // namespace

WmiProvider* SetWmiProvider(WmiProvider* provider) {
    WmiProvider* previous = g_installed.exchange(provider);
    // Null is reported as the live provider, so the result can be passed back to SetWmiProvider to
    // restore what was in place.
    return previous != nullptr ? previous : &LiveProvider();
}

WmiProvider& CurrentWmiProvider() {
    // Loaded once, so the null test and the dereference see the same pointer even when another
    // thread swaps the provider in between.
    WmiProvider* installed = g_installed.load();
    return installed != nullptr ? *installed : LiveProvider();
}
#else
WmiProvider& CurrentWmiProvider() { return LiveProvider(); }
#endif

// ---------------------------------------------------------------------------
// Deferred values and the provider's side of a connection.

WmiDeferredValue::WmiDeferredValue(Compute compute) : m_compute(std::move(compute)) {}

const WmiValue& WmiDeferredValue::Value() const {
    // Held while compute runs, so other readers wait for the one result. compute must not read
    // this same value: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_done) {
        WmiValue value = m_compute ? m_compute() : WmiValue::Null();
        // Find follows one level of deferral only, so a nested deferred value would reach the
        // reader with its type and fields unused.
        if (value.deferred) value = WmiValue::Null();
        m_value = std::move(value);
        // Set last: when compute throws, the flag stays false and the next read runs it again.
        // Once it is true m_value is not written again, which is why the reference returned below
        // stays usable after the lock is released.
        m_done = true;
    }
    return m_value;
}

WmiValue DeferredWmiValue(WmiDeferredValue::Compute compute) {
    WmiValue value;
    // type stays VT_NULL, so code that reads the property without going through Find sees a null
    // value.
    value.deferred = std::make_shared<const WmiDeferredValue>(std::move(compute));
    return value;
}

WmiProviderConnection::~WmiProviderConnection() = default;

HRESULT WmiProviderConnection::QueryClassWithin(const std::string& className, const ReadingDeadline&,
                                                std::vector<WmiObjectData>* objects) {
    return QueryClass(className, objects);
}

}  // namespace kelvo_com
