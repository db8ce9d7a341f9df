// The provider behind the stand-in's WMI services: it hands out the objects
// of a class and may take part in every platform step. The live provider
// answers from the machine; a test can install a scripted one instead.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/com_types.h"
#include "platform/machine/machine_services.h"
#include "platform/com/ole_automation.h"

namespace kelvo_com {

class WmiDeferredValue;
class WmiProviderConnection;

// One typed property value as a provider hands it over. VT_NULL is a
// property the class has but whose value is null. Get hands out VT_NULL,
// VT_BSTR, VT_BOOL, VT_I4 and VT_UI1; a value of any other type makes Get
// fail with WBEM_E_FAILED.
struct KELVO_COM_API WmiValue {
    VARTYPE type = VT_NULL;
    std::u16string text;  // VT_BSTR
    int32_t number = 0;   // VT_I4, VT_UI1 (0..255)
    bool flag = false;    // VT_BOOL
    // Set for a value the provider works out only when it is first read
    // (DeferredWmiValue below); the fields above are then unused.
    std::shared_ptr<const WmiDeferredValue> deferred;

    static WmiValue Null() { return WmiValue(); }
    static WmiValue String(std::u16string value);
    // From UTF-8; a byte that is not part of a valid sequence becomes U+FFFD.
    static WmiValue Utf8(const std::string& value);
    static WmiValue Int32(int32_t value);
    static WmiValue Byte(uint8_t value);
    static WmiValue Bool(bool value);
};

// One WMI object: its properties in the order the class declares them.
// Names compare without regard to letter case, as WMI's do.
struct KELVO_COM_API WmiObjectData {
    std::vector<std::pair<std::string, WmiValue>> properties;

    // Replaces the value of a property the object has (any case of the name),
    // or adds the property at the end.
    WmiObjectData& Set(const std::string& name, WmiValue value);
    // Null when the class has no such property. A deferred value is worked
    // out here, on its first read (it may throw then, as
    // WmiDeferredValue::Value does).
    const WmiValue* Find(std::u16string_view name) const;
};

// The platform steps a provider sees.
enum class PlatformStep {
    CoInitialize,
    CoInitializeEx,
    CoUninitialize,
    CoCreateInstance,
    ConnectServer,
    CoSetProxyBlanket,
    ExecQuery,
    Next,
    Get,
    RegOpenKeyEx,
    RegGetValue,
    RegCloseKey,
    BCryptOpenAlgorithmProvider,
    BCryptCloseAlgorithmProvider,
    BCryptCreateHash,
    BCryptHashData,
    BCryptFinishHash,
    BCryptDestroyHash,
};

KELVO_COM_API const char* PlatformStepName(PlatformStep step);

// One call of a platform step with its arguments as text, in this order:
//   CoInitialize       {reserved}
//   CoInitializeEx     {reserved, model}
//   CoUninitialize     {}
//   CoCreateInstance   {clsid, outer, context, iid}
//   ConnectServer      {namespace, user, password, locale, flags, authority, context}
//   CoSetProxyBlanket  {authn, authz, principal, level, impersonation, identity, capabilities}
//   ExecQuery          {language, query, flags, context}
//   Next               {timeout, count}
//   Get                {name, flags}
//   RegOpenKeyEx       {key, subkey, options, access}
//   RegGetValue        {key, subkey, value, flags}
//   RegCloseKey        {key}
//   BCryptOpenAlgorithmProvider   {algorithm, implementation, flags}
//   BCryptCloseAlgorithmProvider  {flags}
//   BCryptCreateHash   {hash object, hash object size, secret size, flags}
//   BCryptHashData     {input size, flags}
//   BCryptFinishHash   {output size, flags}
//   BCryptDestroyHash  {}
// How each argument is written:
//   - a pointer that is not text (reserved, outer, context, identity):
//     "null" or "set";
//   - text (the BSTRs, the principal, the property name): "null" for a null
//     pointer, else its UTF-8 text (a lone surrogate becomes U+FFFD);
//   - model: "STA" for COINIT_APARTMENTTHREADED, "MTA" for
//     COINIT_MULTITHREADED, else the flags in hex ("0x6");
//   - GUIDs: upper-case registry form, "{4590F811-1D3A-11D0-891F-00AA004B2E24}";
//   - flags and context: "0x" and upper-case hex digits without leading
//     zeros ("0x1", "0x20", "0x0");
//   - the seven numbers of CoSetProxyBlanket other than the two pointers:
//     unsigned decimal ("10", "0", "3");
//   - timeout: signed decimal ("-1" for WBEM_INFINITE); count: unsigned decimal;
//   - a registry key: the path it names, from its root key
//     ("HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE\SOFTWARE"), "null" for
//     null and "invalid" for a handle that names no open key; options,
//     access and flags as flags ("0x20119");
//   - CNG's sizes in unsigned decimal; its algorithm and implementation as
//     text. No key and no data hashed is written. A negative answer to a
//     CNG step is the NTSTATUS the call returns (E_OUTOFMEMORY as
//     STATUS_NO_MEMORY).
// So Connect's usual calls read (the texts themselves, not C literals) {"null"}, {"{4590F811-...}", "null", "0x1",
// "{DC12A687-...}"}, {"\\.\root\cimv2", "null", "null", "null", "0x0",
// "null", "null"}, {"10", "0", "null", "3", "3", "null", "0"}, and a query's
// {"WQL", "select * from Win32_NetworkAdapter", "0x20", "null"}.
//
// className is the WMI class the step concerns: for ExecQuery the class of a
// query that parsed (as written in it, empty otherwise), for Next and Get the
// class of the query the enumerator or object came from; empty for the other
// steps. index counts the Next calls of one enumerator from 1 (failed ones
// included); for Get it is the position of the object in its query's results,
// from 0; 0 for the other steps.
struct PlatformCall {
    PlatformStep step;
    std::vector<std::string> args;
    std::string className;
    int index = 0;
};

// A reference taken or released on one of the stand-in's objects.
struct ReferenceEvent {
    const void* object;      // identity of the object
    std::string kind;        // "IWbemLocator", "IWbemServices", "IEnumWbemClassObject", "IWbemClassObject"
    int delta;               // +1 for a reference taken (creation included), -1 for one released
    ULONG countAfter;        // the object's reference count after the change
};

// A provider is called from every thread that uses COM, possibly from several
// at once, so it must be thread-safe. QueryClass is asked for the class name
// as the query wrote it; WMI class names compare without regard to case, so a
// provider compares them that way too.
class KELVO_COM_API WmiProvider {
public:
    virtual ~WmiProvider();

    // The objects of a WMI class, in the order WMI returns them.
    // WBEM_E_INVALID_CLASS for a class the provider does not know.
    virtual HRESULT QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) = 0;

    // Called before the stand-in carries out a step, on the thread of the
    // step, before the step checks its own arguments. S_OK lets it run as
    // usual; a negative result makes the step fail with that code and no
    // effect (out-pointers set null, counts 0, a VARIANT untouched, no
    // apartment change); another success code lets the step run and is
    // returned instead of the step's own result when that result is a
    // success, while a step that fails still returns its own error.
    // CoUninitialize cannot fail: it reports its call and ignores the answer.
    //
    // WBEM_S_TIMEDOUT for ConnectServer or Next stalls the step: the service
    // answers only after any finite wait its caller gives. ConnectServer with
    // WBEM_FLAG_CONNECT_USE_MAX_WAIT then fails with WBEM_E_TIMED_OUT, and
    // Next with a timeout other than WBEM_INFINITE returns WBEM_S_TIMEDOUT
    // with nothing returned and the enumerator where it was; a caller that
    // waits without limit gets the step's usual result.
    virtual HRESULT OnCall(const PlatformCall& call);

    // Called for every reference taken or released on a stand-in object,
    // after the change; the +1 of an object's creation included, the -1 that
    // frees it reported just before it goes.
    virtual void OnReference(const ReferenceEvent& event);

    // Whether the provider looks at the steps and references at all. Writing
    // every step's arguments as text costs more than most steps themselves,
    // so a provider that overrides neither OnCall nor OnReference (the
    // machine provider) says false: the stand-in then calls neither and runs
    // every step as if OnCall had answered S_OK. True unless overridden.
    virtual bool WatchesSteps() const;

    // The provider's side of one WMI connection: the services object of one
    // ConnectServer asks it once, at its first query, and sends every query
    // of the connection through what it gives. A provider that keeps nothing
    // per connection gives null (the default), and each query goes to
    // QueryClass.
    virtual std::unique_ptr<WmiProviderConnection> OpenConnection();

    // ---- The other services of the machine (machine_services.h) ----
    // Each is asked on the caller's thread, possibly from several at once,
    // and may throw std::bad_alloc only. The defaults stand for a machine
    // with none of it: no CPUID, no file, no registry key.

    // A CPUID leaf, or nothing.
    virtual std::optional<CpuidRegisters> Cpuid(uint32_t leaf);

    // A look at a path below the machine's root (already checked to be
    // relative, without ".." parts).
    virtual MachineFileAnswer LookAtFile(const MachineFileRequest& request);

    // Whether a registry key exists: ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
    // or the error that kept the machine from telling. path is the key's
    // whole path from its root key, its names joined by '\'
    // ("HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Cryptography"), in the letter
    // case the caller wrote.
    virtual LONG OpenRegistryKey(const std::string& path);

    // A value of an existing key, by name (any letter case): ERROR_SUCCESS
    // with *value set, ERROR_FILE_NOT_FOUND, or another error.
    virtual LONG ReadRegistryValue(const std::string& keyPath, const std::string& name, RegistryValue* value);
};

// The live provider, which answers from this machine under the root "/".
KELVO_COM_API WmiProvider& LiveProvider();

// The provider that answers the queries: the live one, or in a test build the
// one a test put in its place.
KELVO_COM_API WmiProvider& CurrentWmiProvider();

// The calling thread's COM state: how many successful initialisations are
// outstanding, and whether the thread is in the multithreaded apartment.
struct ApartmentState {
    int initCount = 0;
    bool multithreaded = false;
};

#if defined(KELVO_TEST_SEAM)
// The test seam, built only with the test suite (KELVO_BUILD_TESTS): a build
// without tests, the one that is installed, has none of it, so nothing a host
// can call puts another machine in place of this one.

// Puts a provider in place of the current one for every thread; null puts the
// live provider back. Returns the provider that was in place (the live one
// when no other was). The caller keeps
// ownership and keeps the provider alive while it is installed.
KELVO_COM_API WmiProvider* SetWmiProvider(WmiProvider* provider);

// Objects of the stand-in (locator, services, enumerators, class objects) and
// BSTRs alive right now, for leak checks.
KELVO_COM_API long LiveObjectCount();
KELVO_COM_API long LiveStringCount();

// The calling thread's COM state, for tests.
KELVO_COM_API ApartmentState CurrentApartment();
#endif

// ---------------------------------------------------------------------------
// Values worked out when first read, and what a provider keeps for one
// connection.

// A property value that its provider works out only when a reader first
// asks for it, so that a query costs only the properties that are read.
// Copies of the value share one WmiDeferredValue and so one result. Safe to
// read from several threads: compute runs once, and again only after it
// failed.
class KELVO_COM_API WmiDeferredValue {
public:
    using Compute = std::function<WmiValue()>;
    explicit WmiDeferredValue(Compute compute);

    // The value, worked out on the first call. compute may throw:
    // std::bad_alloc when memory runs out, anything else when the provider
    // could not work the value out (a fact of the machine it could not
    // read). Then nothing is kept, the next read tries again, and the Get
    // that read the value fails with WBEM_E_OUT_OF_MEMORY or WBEM_E_FAILED.
    // A value that is itself deferred counts as null.
    const WmiValue& Value() const;

private:
    Compute m_compute;
    mutable std::mutex m_mutex;
    mutable bool m_done = false;
    mutable WmiValue m_value;
};

// A value that compute gives when it is first read (see WmiDeferredValue).
KELVO_COM_API WmiValue DeferredWmiValue(WmiDeferredValue::Compute compute);

// What a provider keeps for one WMI connection (WmiProvider::OpenConnection),
// so that the queries of one connection can answer from one reading of the
// machine. It lives as long as the services object, which may be used from
// several threads at once.
// Until when a provider may go on reading the machine for one query: a
// point in time, or none (as long as the reading takes).
using ReadingDeadline = std::optional<std::chrono::steady_clock::time_point>;

class KELVO_COM_API WmiProviderConnection {
public:
    virtual ~WmiProviderConnection();

    // As WmiProvider::QueryClass, within this connection.
    virtual HRESULT QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) = 0;

    // As QueryClass, for a semisynchronous query whose first Next waits at
    // most until the deadline: a reading that has to start again (the
    // machine changed while it was read) stops there, giving
    // WBEM_S_TIMEDOUT with objects as they were. A first reading is always
    // made whole. The default ignores the deadline.
    virtual HRESULT QueryClassWithin(const std::string& className, const ReadingDeadline& deadline,
                                     std::vector<WmiObjectData>* objects);
};

}  // namespace kelvo_com
