// A test with a scripted provider installed and COM initialised on the test's
// thread, with short ways to reach the services object and run a query. Every
// test ends by checking that nothing it took is still held.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/com_ptr.h"
#include "platform/platform_handles.h"
#include "tests/fakes/scripted_provider.h"

namespace kelvo_test {

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(S_OK, CoInitialize(nullptr)); }
    void TearDown() override {
        CoUninitialize();
        EXPECT_TRUE(provider.NothingHeld()) << provider.JournalText();
    }

    // The locator and the services object of root\cimv2, as the library makes them.
    HRESULT Connect(ComPtr<IWbemServices>* services) {
        ComPtr<IWbemLocator> locator;
        HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                      locator.ReceiveVoid());
        if (FAILED(hr)) return hr;
        ScopedBstr name(SysAllocString(u"\\\\.\\root\\cimv2"));
        return locator->ConnectServer(name.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                      services->Receive());
    }

    HRESULT Query(IWbemServices* services, const char16_t* text, ComPtr<IEnumWbemClassObject>* enumerator,
                  const char16_t* language = u"WQL") {
        ScopedBstr wql(SysAllocString(language));
        ScopedBstr query(SysAllocString(text));
        return services->ExecQuery(wql.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY, nullptr, enumerator->Receive());
    }

    // Connects and runs the query; fails the test when either is refused.
    void ConnectAndQuery(const char16_t* text, ComPtr<IEnumWbemClassObject>* enumerator) {
        ComPtr<IWbemServices> services;
        ASSERT_EQ(S_OK, Connect(&services));
        ASSERT_EQ(S_OK, Query(services.Get(), text, enumerator));
    }

    ScriptedProvider provider;
    ScopedProviderInstall install{provider};
};

// The UTF-8 text of a BSTR.
inline std::string Utf8Of(BSTR bstr) {
    std::string text;
    for (UINT i = 0; i < SysStringLen(bstr); ++i) {
        const char16_t c = bstr[i];
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += '?';
        }
    }
    return text;
}

// A zero-terminated UTF-16 text for a test's messages: its ASCII as it is,
// every other unit as '?'; "null" for null.
inline std::string AsciiOf(const char16_t* text) {
    if (text == nullptr) return "null";
    std::string shown;
    for (const char16_t* p = text; *p != 0; ++p) shown += *p < 0x80 ? static_cast<char>(*p) : '?';
    return shown;
}

}  // namespace kelvo_test
