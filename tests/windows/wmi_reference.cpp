#include "tests/windows/wmi_reference.h"

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <stdexcept>

#include "tests/harness/com_ptr.h"
#include "platform/platform_handles.h"
#include "tests/windows/fresh_thread.h"
#include "tests/encoding/reference_base64.h"

namespace windows_test {

namespace {

std::string ToAnsi(const wchar_t* pwsz) {
    const int nBytes = WideCharToMultiByte(CP_ACP, 0, pwsz, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator because the length passed is -1: "CPU" gives 4 and is cut
    // to 3 below. A count of 1 is an empty text and 0 a failed conversion.
    if (nBytes <= 1) return std::string();
    std::string text(static_cast<size_t>(nBytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, pwsz, -1, &text[0], nBytes, nullptr, nullptr);
    text.resize(static_cast<size_t>(nBytes - 1));
    return text;
}

std::string Trimmed(const std::string& text) {
    const char* const kSpace = " \t\n\v\f\r";
    const size_t nFirst = text.find_first_not_of(kSpace);
    if (nFirst == std::string::npos) return std::string();
    // The first search has found a character to keep, so the search from the end finds one too.
    return text.substr(nFirst, text.find_last_not_of(kSpace) - nFirst + 1);
}

// One property; false when it does not count (missing, failed, null).
bool Read(IWbemClassObject* pObject, const wchar_t* pszName, ScopedVariant& value, bool* pbPresent = nullptr) {
    const HRESULT hr = pObject->Get(pszName, 0, value.Receive(), nullptr, nullptr);
    if (pbPresent != nullptr) *pbPresent = hr == S_OK;
    return hr == S_OK && value.Get().vt != VT_NULL && value.Get().vt != VT_EMPTY;
}

std::string ReadText(IWbemClassObject* pObject, const wchar_t* pszName) {
    ScopedVariant value;
    if (!Read(pObject, pszName, value) || value.Get().vt != VT_BSTR) return std::string();
    return Trimmed(ToAnsi(value.Get().bstrVal));
}

bool ReadInteger(const VARIANT& value, long long* pnValue) {
    switch (value.vt) {
        case VT_BOOL: *pnValue = value.boolVal; return true;
        case VT_I1: *pnValue = value.cVal; return true;
        case VT_UI1: *pnValue = value.bVal; return true;
        case VT_I2: *pnValue = value.iVal; return true;
        case VT_UI2: *pnValue = value.uiVal; return true;
        case VT_I4: *pnValue = value.lVal; return true;
        case VT_UI4: *pnValue = value.ulVal; return true;
        case VT_INT: *pnValue = value.intVal; return true;
        case VT_UINT: *pnValue = value.uintVal; return true;
        default: return false;
    }
}

bool ReadYes(IWbemClassObject* pObject, const wchar_t* pszName, bool* pbPresent = nullptr) {
    ScopedVariant value;
    long long nValue = 0;
    if (!Read(pObject, pszName, value, pbPresent) || !ReadInteger(value.Get(), &nValue)) return false;
    // A true VT_BOOL is -1 and passes, as does an unsigned 65535. A plain 1 does not.
    return (nValue & 0xFFFF) == 0xFFFF;  // VARIANT_TRUE
}

int ReadLowestByte(IWbemClassObject* pObject, const wchar_t* pszName) {
    ScopedVariant value;
    long long nValue = 0;
    if (!Read(pObject, pszName, value) || !ReadInteger(value.Get(), &nValue)) return 0;
    // 256 gives 0 and 255 gives -1. A missing or null property also gives 0, the value that
    // QualifyingMacs accepts.
    return static_cast<signed char>(nValue & 0xFF);
}

void Check(HRESULT hr, const char* pszWhat) {
    if (FAILED(hr)) throw std::runtime_error(pszWhat);
}

// Calls visit for every object of "select * from <className>".
template <typename TVisit>
void ForEachObject(IWbemServices* pServices, const wchar_t* pszClass, TVisit visit) {
    const std::wstring query = std::wstring(L"select * from ") + pszClass;
    ScopedBstr bstrLanguage(SysAllocString(L"WQL"));
    ScopedBstr bstrQuery(SysAllocString(query.c_str()));
    ComPtr<IEnumWbemClassObject> pEnum;
    Check(pServices->ExecQuery(bstrLanguage.Get(), bstrQuery.Get(), WBEM_FLAG_FORWARD_ONLY, nullptr, pEnum.Receive()),
          "ExecQuery");
    for (;;) {
        ComPtr<IWbemClassObject> pObject;
        ULONG nReturned = 0;
        Check(pEnum->Next(WBEM_INFINITE, 1, pObject.Receive(), &nReturned), "Next");
        // The end of the rows is a success code, which Check lets through, so the count has to end
        // the loop.
        if (nReturned == 0) return;
        visit(pObject.Get());
    }
}

// COM must already be initialised on the calling thread.
void ReadOnThisThread(ReferenceIdentity& identity) {
    ComPtr<IWbemLocator> pLocator;
    Check(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator, pLocator.ReceiveVoid()),
          "CoCreateInstance");
    ScopedBstr bstrNamespace(SysAllocString(L"root\\cimv2"));
    ComPtr<IWbemServices> pServices;
    Check(pLocator->ConnectServer(bstrNamespace.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                  pServices.Receive()),
          "ConnectServer");
    // Sets the security of calls through this proxy, with impersonation allowed, before the first
    // query is made.
    Check(CoSetProxyBlanket(pServices.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                            RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
          "CoSetProxyBlanket");

    ForEachObject(pServices.Get(), L"Win32_Processor",
                  [&](IWbemClassObject* p) { identity.processorIds.push_back(ReadText(p, L"ProcessorId")); });
    ForEachObject(pServices.Get(), L"Win32_DiskDrive",
                  [&](IWbemClassObject* p) { identity.diskPnpIds.push_back(ReadText(p, L"PNPDeviceID")); });
    ForEachObject(pServices.Get(), L"Win32_NetworkAdapterConfiguration", [&](IWbemClassObject* p) {
        identity.configurationIpEnabled.push_back(ReadYes(p, L"IPEnabled"));
    });
    const struct {
        const wchar_t* pszClass;
        std::vector<const wchar_t*> properties;
    } firmware[] = {
        {L"Win32_ComputerSystem", {L"Manufacturer", L"Model"}},
        {L"Win32_ComputerSystemProduct", {L"Vendor", L"Name", L"Version", L"UUID"}},
        {L"Win32_BaseBoard", {L"Manufacturer", L"Product"}},
        {L"Win32_BIOS", {L"Manufacturer", L"Version", L"SMBIOSBIOSVersion", L"SerialNumber"}},
    };
    for (const auto& firmwareClass : firmware) {
        std::vector<std::string> last(firmwareClass.properties.size());
        ForEachObject(pServices.Get(), firmwareClass.pszClass, [&](IWbemClassObject* p) {
            // Each object overwrites the one before, so the last one counts. A class without
            // objects leaves empty texts.
            for (size_t i = 0; i < last.size(); ++i) last[i] = ReadText(p, firmwareClass.properties[i]);
        });
        for (size_t i = 0; i < last.size(); ++i) {
            identity.firmwareStrings.emplace_back(
                ToAnsi(firmwareClass.pszClass) + "." + ToAnsi(firmwareClass.properties[i]), last[i]);
        }
    }
    ForEachObject(pServices.Get(), L"Win32_NetworkAdapter", [&](IWbemClassObject* p) {
        ReferenceAdapter adapter;
        adapter.bInstalled = ReadYes(p, L"Installed", &adapter.bHasInstalledProperty);
        adapter.strMacAddress = ReadText(p, L"MACAddress");
        adapter.nAdapterTypeByte = ReadLowestByte(p, L"AdapterTypeID");
        identity.adapters.push_back(adapter);
    });
}

}  // namespace

std::vector<std::string> ReferenceIdentity::QualifyingMacs() const {
    std::vector<std::string> macs;
    for (size_t i = 0; i < adapters.size(); ++i) {
        const ReferenceAdapter& adapter = adapters[i];
        // Adapters and configurations are paired by their position in the two query results. An
        // adapter beyond the end of the configurations counts as not enabled.
        const bool bIpEnabled = i < configurationIpEnabled.size() && configurationIpEnabled[i];
        if (adapter.bInstalled && !adapter.strMacAddress.empty() && bIpEnabled && adapter.nAdapterTypeByte == 0) {
            macs.push_back(adapter.strMacAddress);
        }
    }
    return macs;
}

std::string ReferenceIdentity::FirstMac() const {
    const std::vector<std::string> macs = QualifyingMacs();
    return macs.empty() ? std::string() : macs.front();
}

std::string ReferenceIdentity::MacList() const {
    std::string list;
    // Two addresses A and B give "A;;;B", and none gives an empty text.
    for (const std::string& mac : QualifyingMacs()) list += (list.empty() ? "" : ";;;") + mac;
    return list;
}

std::string ReferenceIdentity::ProcessorBase64() const {
    // With several processors the last row is the one encoded, even when its text is empty.
    // DiskBase64 picks its row in the same way.
    return processorIds.empty() ? std::string() : encoding_test::CoderText(processorIds.back());
}

std::string ReferenceIdentity::DiskBase64() const {
    return diskPnpIds.empty() ? std::string() : encoding_test::CoderText(diskPnpIds.back());
}

ReferenceIdentity ReadReferenceIdentityOnThisThread() {
    if (FAILED(CoInitialize(nullptr))) throw std::runtime_error("reading WMI failed: CoInitialize");
    ReferenceIdentity identity;
    try {
        // The COM pointers are local to this call, so they are gone before CoUninitialize runs on
        // either path.
        ReadOnThisThread(identity);
    } catch (const std::exception& e) {
        CoUninitialize();
        throw std::runtime_error(std::string("reading WMI failed: ") + e.what());
    }
    CoUninitialize();
    return identity;
}

ReferenceIdentity ReadReferenceIdentity() {
    ReferenceIdentity identity;
    std::string strError;
    RunOnFreshThread([&] {
        try {
            identity = ReadReferenceIdentityOnThisThread();
        } catch (const std::exception& e) {
            // An exception cannot leave the thread it was thrown on by itself, so its message is
            // kept and thrown again below.
            strError = e.what();
        }
    });
    if (!strError.empty()) throw std::runtime_error(strError);
    return identity;
}

}  // namespace windows_test
