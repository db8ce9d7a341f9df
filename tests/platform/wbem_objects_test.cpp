// The enumerator and the class objects: walking a query's results, reading
// properties, and the reference counts that keep them alive.
#include <gtest/gtest.h>

#include "tests/platform/stand_in_fixture.h"

namespace kelvo_test {
namespace {

// Walks the results of an adapter query and reads properties from the objects it gives, checking
// return codes, VARIANT types and the live counts of objects and strings. The fixture fills the
// provider with two adapters and one class without objects; the tests then query through
// ConnectAndQuery, step with Next and read with Get. The order of the adapters matters, since
// several tests expect eth0 first and lo second. The tests that count objects also rely on the
// locator and services being released by the time ConnectAndQuery returns.
class WbemObjectsTest : public StandInTest {
protected:
    void SetUp() override {
        StandInTest::SetUp();
        // The first adapter has one property of each value type the tests read. The negative Int32
        // and the Byte above 127 would show a lost sign or a signed byte. The second adapter
        // supplies the false and the null.
        provider.AddObject("Win32_NetworkAdapter")
            .Set("Name", WmiValue::Utf8("eth0"))
            .Set("Installed", WmiValue::Bool(true))
            .Set("MACAddress", WmiValue::Utf8("02:FC:00:00:00:01"))
            .Set("AdapterTypeID", WmiValue::Int32(-7))
            .Set("Speed", WmiValue::Byte(200));
        provider.AddObject("Win32_NetworkAdapter")
            .Set("Name", WmiValue::Utf8("lo"))
            .Set("Installed", WmiValue::Bool(false))
            .Set("MACAddress", WmiValue::Null());
        // Declared without objects, the class is known but empty, so its query succeeds and the
        // first Next reports the end.
        provider.DeclareClass("Win32_Processor");
    }

    // The first object of the adapter query.
    void FirstAdapter(ComPtr<IWbemClassObject>* object) {
        ComPtr<IEnumWbemClassObject> enumerator;
        // A fatal assertion inside a helper returns from that helper only. The wrapper makes this
        // function stop as well, instead of calling Next on a null enumerator.
        ASSERT_NO_FATAL_FAILURE(ConnectAndQuery(u"select * from Win32_NetworkAdapter", &enumerator));
        ULONG returned = 0;
        // The enumerator is released when this helper returns, and the caller's object stays alive
        // through its own reference.
        ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object->Receive(), &returned));
        ASSERT_EQ(1u, returned);
    }
};

TEST_F(WbemObjectsTest, NextHandsOutEachObjectThenReportsTheEnd) {
    ComPtr<IEnumWbemClassObject> enumerator;
    ASSERT_NO_FATAL_FAILURE(ConnectAndQuery(u"select * from Win32_NetworkAdapter", &enumerator));
    const char* names[] = {"eth0", "lo"};
    for (const char* name : names) {
        ComPtr<IWbemClassObject> object;
        ULONG returned = 0;
        ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
        ASSERT_EQ(1u, returned);
        ScopedVariant value;
        ASSERT_EQ(S_OK, object->Get(u"Name", 0, value.Receive(), nullptr, nullptr));
        EXPECT_EQ(name, Utf8Of(value.Get().bstrVal));
    }
    // Asked twice, to show that the end is lasting. The pointer starts non-null and the count at
    // 7, so Next has to write both for the checks to pass.
    for (int atEnd = 0; atEnd < 2; ++atEnd) {
        IWbemClassObject* object = reinterpret_cast<IWbemClassObject*>(this);
        ULONG returned = 7;
        EXPECT_EQ(WBEM_S_FALSE, enumerator->Next(WBEM_INFINITE, 1, &object, &returned));
        EXPECT_EQ(0u, returned);
        EXPECT_EQ(nullptr, object);
    }
}

TEST_F(WbemObjectsTest, AQueryOfAClassWithoutObjectsEndsAtOnce) {
    ComPtr<IEnumWbemClassObject> enumerator;
    ASSERT_NO_FATAL_FAILURE(ConnectAndQuery(u"select * from Win32_Processor", &enumerator));
    ComPtr<IWbemClassObject> object;
    ULONG returned = 1;
    EXPECT_EQ(WBEM_S_FALSE, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    EXPECT_EQ(0u, returned);
}

TEST_F(WbemObjectsTest, NextWithSeveralSlotsFillsWhatThereIs) {
    ComPtr<IEnumWbemClassObject> enumerator;
    ASSERT_NO_FATAL_FAILURE(ConnectAndQuery(u"select * from Win32_NetworkAdapter", &enumerator));
    IWbemClassObject* objects[3] = {};
    ULONG returned = 0;
    // WBEM_S_FALSE is a success code that here means fewer objects than asked for: 3 slots, 2
    // objects. A caller must go by the returned count, because the same code also comes with a
    // count of 0.
    EXPECT_EQ(WBEM_S_FALSE, enumerator->Next(WBEM_INFINITE, 3, objects, &returned));
    ASSERT_EQ(2u, returned);
    EXPECT_NE(nullptr, objects[0]);
    EXPECT_NE(nullptr, objects[1]);
    EXPECT_EQ(nullptr, objects[2]);
    // The array holds raw pointers, each with a reference of its own, so every filled slot needs
    // its own Release.
    objects[0]->Release();
    objects[1]->Release();
}

TEST_F(WbemObjectsTest, NextRefusesBadArguments) {
    ComPtr<IEnumWbemClassObject> enumerator;
    ASSERT_NO_FATAL_FAILURE(ConnectAndQuery(u"select * from Win32_NetworkAdapter", &enumerator));
    IWbemClassObject* object = nullptr;
    ULONG returned = 9;
    // The count goes from 9 to 0 although the call is refused, so a caller that reads it after an
    // error finds no objects.
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER, enumerator->Next(WBEM_INFINITE, 1, nullptr, &returned));
    EXPECT_EQ(0u, returned);
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER, enumerator->Next(WBEM_INFINITE, 1, &object, nullptr));
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER, enumerator->Next(WBEM_INFINITE, 0, &object, &returned));
    // WBEM_INFINITE is -1. This shows that another negative timeout is not taken to mean the same.
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER, enumerator->Next(-2, 1, &object, &returned));
    EXPECT_EQ(nullptr, object);
    // None of these moved the enumerator on.
    ASSERT_EQ(S_OK, enumerator->Next(0, 1, &object, &returned));
    ScopedVariant name;
    EXPECT_EQ(S_OK, object->Get(u"Name", 0, name.Receive(), nullptr, nullptr));
    EXPECT_EQ("eth0", Utf8Of(name.Get().bstrVal));
    object->Release();
}

TEST_F(WbemObjectsTest, GetGivesEachTypeWithItsCimType) {
    ComPtr<IWbemClassObject> object;
    ASSERT_NO_FATAL_FAILURE(FirstAdapter(&object));
    struct Case {
        const char16_t* name;
        VARTYPE type;
        CIMTYPE cimType;
    } cases[] = {
        {u"MACAddress", VT_BSTR, CIM_STRING},
        {u"Installed", VT_BOOL, CIM_BOOLEAN},
        {u"AdapterTypeID", VT_I4, CIM_SINT32},
        {u"Speed", VT_UI1, CIM_UINT8},
    };
    for (const Case& c : cases) {
        ScopedVariant value;
        CIMTYPE cimType = -1;
        LONG flavour = -1;
        ASSERT_EQ(S_OK, object->Get(c.name, 0, value.Receive(), &cimType, &flavour));
        EXPECT_EQ(c.type, value.Get().vt);
        EXPECT_EQ(c.cimType, cimType);
        EXPECT_NE(-1, flavour);
    }
    ScopedVariant value;
    ASSERT_EQ(S_OK, object->Get(u"MACAddress", 0, value.Receive(), nullptr, nullptr));
    EXPECT_EQ("02:FC:00:00:00:01", Utf8Of(value.Get().bstrVal));
    ASSERT_EQ(S_OK, object->Get(u"Installed", 0, value.Receive(), nullptr, nullptr));
    EXPECT_EQ(VARIANT_TRUE, value.Get().boolVal);
    ASSERT_EQ(S_OK, object->Get(u"AdapterTypeID", 0, value.Receive(), nullptr, nullptr));
    EXPECT_EQ(-7, value.Get().lVal);
    ASSERT_EQ(S_OK, object->Get(u"Speed", 0, value.Receive(), nullptr, nullptr));
    EXPECT_EQ(200, value.Get().bVal);
}

TEST_F(WbemObjectsTest, GetFindsNamesInAnyCaseAndRefusesMissingOnes) {
    ComPtr<IWbemClassObject> object;
    ASSERT_NO_FATAL_FAILURE(FirstAdapter(&object));
    for (const char16_t* name : {u"macaddress", u"MACADDRESS", u"MacAddress"}) {
        ScopedVariant value;
        EXPECT_EQ(S_OK, object->Get(name, 0, value.Receive(), nullptr, nullptr));
        EXPECT_EQ(VT_BSTR, value.Get().vt);
    }
    for (const char16_t* name : {u"IPEnabled", u"MACAddres", u"MACAddress ", u""}) {
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(WBEM_E_NOT_FOUND, object->Get(name, 0, &value, nullptr, nullptr));
        EXPECT_EQ(VT_EMPTY, value.vt);
    }
    // Asking only whether the property is there.
    EXPECT_EQ(S_OK, object->Get(u"Installed", 0, nullptr, nullptr, nullptr));
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER, object->Get(nullptr, 0, &value, nullptr, nullptr));
    EXPECT_EQ(WBEM_E_INVALID_PARAMETER, object->Get(u"Installed", 1, &value, nullptr, nullptr));
    EXPECT_EQ(VT_EMPTY, value.vt);
}

TEST_F(WbemObjectsTest, NullValuesAndFalseComeAsSuch) {
    ComPtr<IEnumWbemClassObject> enumerator;
    ASSERT_NO_FATAL_FAILURE(ConnectAndQuery(u"select * from Win32_NetworkAdapter", &enumerator));
    ComPtr<IWbemClassObject> object;
    ULONG returned = 0;
    ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
    ScopedVariant mac;
    EXPECT_EQ(S_OK, object->Get(u"MACAddress", 0, mac.Receive(), nullptr, nullptr));
    EXPECT_EQ(VT_NULL, mac.Get().vt);
    ScopedVariant installed;
    EXPECT_EQ(S_OK, object->Get(u"Installed", 0, installed.Receive(), nullptr, nullptr));
    EXPECT_EQ(VT_BOOL, installed.Get().vt);
    EXPECT_EQ(VARIANT_FALSE, installed.Get().boolVal);
}

TEST_F(WbemObjectsTest, EveryStringReadIsAFreshCopy) {
    ComPtr<IWbemClassObject> object;
    ASSERT_NO_FATAL_FAILURE(FirstAdapter(&object));
    // The baseline is taken once the object exists, so the later counts cover only the strings
    // that the two reads add.
    const long before = kelvo_com::LiveStringCount();
    // Plain VARIANTs rather than ScopedVariant, so that the test decides when each string is freed
    // and can count again afterwards.
    VARIANT first;
    VARIANT second;
    VariantInit(&first);
    VariantInit(&second);
    ASSERT_EQ(S_OK, object->Get(u"Name", 0, &first, nullptr, nullptr));
    ASSERT_EQ(S_OK, object->Get(u"Name", 0, &second, nullptr, nullptr));
    EXPECT_NE(first.bstrVal, second.bstrVal);
    EXPECT_EQ(before + 2, kelvo_com::LiveStringCount());
    // Writing into the first string must not show in the second, nor would it if each read
    // allocates its own BSTR.
    first.bstrVal[0] = u'X';
    EXPECT_EQ("eth0", Utf8Of(second.bstrVal));
    EXPECT_EQ(S_OK, VariantClear(&first));
    EXPECT_EQ(S_OK, VariantClear(&second));
    EXPECT_EQ(before, kelvo_com::LiveStringCount());
}

// Objects live as long as someone holds them, in any order of release.
TEST_F(WbemObjectsTest, ObjectsOutliveWhatMadeThem) {
    ComPtr<IWbemClassObject> object;
    {
        ComPtr<IEnumWbemClassObject> enumerator;
        ASSERT_NO_FATAL_FAILURE(ConnectAndQuery(u"select * from Win32_NetworkAdapter", &enumerator));
        ULONG returned = 0;
        ASSERT_EQ(S_OK, enumerator->Next(WBEM_INFINITE, 1, object.Receive(), &returned));
        // Locator and services are gone; the enumerator goes now.
    }
    // Only the class object is left. A higher count would mean that it keeps the enumerator alive
    // or that a reference was lost on the way.
    EXPECT_EQ(1, kelvo_com::LiveObjectCount());
    ScopedVariant value;
    EXPECT_EQ(S_OK, object->Get(u"Name", 0, value.Receive(), nullptr, nullptr));
    EXPECT_EQ("eth0", Utf8Of(value.Get().bstrVal));
}

TEST_F(WbemObjectsTest, TheLastReleaseFreesAnObject) {
    ComPtr<IWbemClassObject> object;
    ASSERT_NO_FATAL_FAILURE(FirstAdapter(&object));
    ASSERT_EQ(1, kelvo_com::LiveObjectCount());
    // FirstAdapter leaves a single reference, held by the ComPtr, so this one makes 2. The two
    // successful QueryInterface calls below raise it to 3 and 4, and the releases count back down
    // through 3, 2 and 1 to 0.
    EXPECT_EQ(2u, object->AddRef());
    IUnknown* unknown = nullptr;
    ASSERT_EQ(S_OK, object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)));
    // COM identifies an object by its IUnknown pointer, so asking for IUnknown has to lead back to
    // the same address.
    EXPECT_EQ(static_cast<IUnknown*>(object.Get()), unknown);
    IWbemClassObject* same = nullptr;
    ASSERT_EQ(S_OK, object->QueryInterface(IID_IWbemClassObject, reinterpret_cast<void**>(&same)));
    // Non-null at the start, so that the failed QueryInterface has to clear it.
    void* other = reinterpret_cast<void*>(this);
    EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(IID_IWbemServices, &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(E_POINTER, object->QueryInterface(IID_IUnknown, nullptr));
    // The result of 3 also shows that the two failed QueryInterface calls took no reference.
    EXPECT_EQ(3u, unknown->Release());
    EXPECT_EQ(2u, same->Release());
    // This pairs with the explicit AddRef above; the ComPtr still owns the last reference.
    EXPECT_EQ(1u, object->Release());
    EXPECT_EQ(1, kelvo_com::LiveObjectCount());
    // Detach makes the ComPtr give up its pointer, so its destructor does not release the freed
    // object a second time.
    EXPECT_EQ(0u, object.Detach()->Release());
    EXPECT_EQ(0, kelvo_com::LiveObjectCount());
}

}  // namespace
}  // namespace kelvo_test
