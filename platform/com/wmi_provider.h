// The provider behind the stand-in's WMI services: it hands out the objects
// of a class and may take part in every platform step. The live provider
// answers from the machine; a test can install a scripted one instead.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/com/com_types.h"
#include "platform/com/ole_automation.h"

namespace kelvo_com {

// One typed property value as a provider hands it over. VT_NULL is a
// property the class has but whose value is null.
struct WmiValue {
    VARTYPE type = VT_NULL;
    std::u16string text;  // VT_BSTR
    int32_t number = 0;   // VT_I4, VT_UI1 (0..255)
    bool flag = false;    // VT_BOOL

    static WmiValue Null() { return WmiValue(); }
    static WmiValue String(std::u16string value);
    static WmiValue Utf8(const std::string& value);
    static WmiValue Int32(int32_t value);
    static WmiValue Byte(uint8_t value);
    static WmiValue Bool(bool value);
};

// One WMI object: its properties in the order the class declares them.
// Names compare without regard to letter case, as WMI's do.
struct WmiObjectData {
    std::vector<std::pair<std::string, WmiValue>> properties;

    WmiObjectData& Set(const std::string& name, WmiValue value);
    // Null when the class has no such property.
    const WmiValue* Find(const std::u16string& name) const;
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
};

KELVO_COM_API const char* PlatformStepName(PlatformStep step);

// One call of a platform step with its arguments as text:
//   CoInitialize       {reserved}                     ("null" or "set")
//   CoInitializeEx     {reserved, model}              model: "STA" or "MTA" or the number
//   CoUninitialize     {}
//   CoCreateInstance   {clsid, outer, context, iid}   GUIDs as "{XXXXXXXX-...}", context as "0x1"
//   ConnectServer      {namespace, user, password, locale, flags, authority, context}
//   CoSetProxyBlanket  {authn, authz, principal, level, impersonation, identity, capabilities}
//   ExecQuery          {language, query, flags, context}   flags as "0x20"
//   Next               {timeout, count}               timeout as a signed number ("-1")
//   Get                {name, flags}
// Null pointers are written "null", BSTRs and names as their UTF-8 text.
// className is the WMI class the step concerns (ExecQuery once parsed, Next
// and Get of that query's objects); index counts the Next calls of one
// enumerator from 1, and for Get the position of the object from 0.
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

class KELVO_COM_API WmiProvider {
public:
    virtual ~WmiProvider();

    // The objects of a WMI class, in the order WMI returns them.
    // WBEM_E_INVALID_CLASS for a class the provider does not know.
    virtual HRESULT QueryClass(const std::string& className, std::vector<WmiObjectData>* objects) = 0;

    // Called before the stand-in carries out a step. S_OK lets it run as
    // usual; a negative result makes the step fail with that code and no
    // effect; another success code lets it run and is returned instead.
    virtual HRESULT OnCall(const PlatformCall& call);

    // Called for every reference taken or released on a stand-in object.
    virtual void OnReference(const ReferenceEvent& event);
};

// The live provider, which answers from this machine under the root "/".
KELVO_COM_API WmiProvider& LiveProvider();

// Puts a provider in place of the current one for every thread; null puts the
// live provider back. Returns the provider that was in place. The caller keeps
// ownership and keeps the provider alive while it is installed.
KELVO_COM_API WmiProvider* SetWmiProvider(WmiProvider* provider);
KELVO_COM_API WmiProvider& CurrentWmiProvider();

// Objects of the stand-in (locator, services, enumerators, class objects) and
// BSTRs alive right now, for leak checks.
KELVO_COM_API long LiveObjectCount();
KELVO_COM_API long LiveStringCount();

// The calling thread's COM state, for tests: how many successful
// initialisations are outstanding, and whether the thread is in the
// multithreaded apartment.
struct ApartmentState {
    int initCount = 0;
    bool multithreaded = false;
};
KELVO_COM_API ApartmentState CurrentApartment();

}  // namespace kelvo_com
