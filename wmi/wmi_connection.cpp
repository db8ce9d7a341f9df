#include "wmi/wmi_connection.h"

#include "platform/scoped_bstr.h"

namespace {

const char kNamespace[] = "\\\\.\\root\\cimv2";

template <typename TInterface>
void ReleaseAndClear(TInterface*& pInterface) {
    if (pInterface != nullptr) {
        TInterface* pHeld = pInterface;
        pInterface = nullptr;
        pHeld->Release();
    }
}

}  // namespace

// The text and the file are built with the object; the body then clears the
// interface pointers. Nothing here touches COM.
CWmiConnection::CWmiConnection() {
    m_pLocator = nullptr;
    m_pServices = nullptr;
}

CWmiConnection::~CWmiConnection() = default;

BOOL CWmiConnection::AbandonConnect() {
    ReleaseAndClear(m_pServices);
    ReleaseAndClear(m_pLocator);
    CoUninitialize();
    return FALSE;
}

BOOL CWmiConnection::Connect() {
    if (FAILED(CoInitialize(nullptr))) return FALSE;

    m_pLocator = nullptr;
    m_pServices = nullptr;

    HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                  reinterpret_cast<LPVOID*>(&m_pLocator));
    if (FAILED(hr)) {
        m_pLocator = nullptr;
        return AbandonConnect();
    }

    ScopedBstr bstrNamespace;
    try {
        const CString strNamespace(kNamespace);
        bstrNamespace.Reset(strNamespace.AllocSysString());
    } catch (const CMemoryException&) {
        return AbandonConnect();
    }

    hr = m_pLocator->ConnectServer(bstrNamespace.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                   &m_pServices);
    bstrNamespace.Reset();
    if (FAILED(hr)) {
        m_pServices = nullptr;
        return AbandonConnect();
    }

    hr = CoSetProxyBlanket(m_pServices, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hr)) return AbandonConnect();
    return TRUE;
}

BOOL CWmiConnection::Disconnect() {
    ReleaseAndClear(m_pServices);
    ReleaseAndClear(m_pLocator);
    CoUninitialize();
    return TRUE;
}
