#include "wmi/wmi_connection.h"

#include "platform/platform_handles.h"

namespace {

const char kNamespace[] = "\\\\.\\root\\cimv2";

template <typename TInterface>
void ReleaseAndClear(TInterface*& pInterface) {
    // The caller's pointer is cleared before Release, so it never names an interface already given
    // up; null is skipped, as when the locator was never created.
    if (pInterface != nullptr) {
        TInterface* pHeld = pInterface;
        pInterface = nullptr;
        pHeld->Release();
    }
}

}  // namespace

// The text and the file are built with the object; the body then clears the
// interface pointers. Nothing here touches COM.
CWmiConnection::CWmiConnection() : m_hrConnectError(S_OK), m_firstFailure(Failure::None) {
    m_pLocator = nullptr;
    m_pServices = nullptr;
}

CWmiConnection::~CWmiConnection() = default;

BOOL CWmiConnection::AbandonConnect(HRESULT hr) {
    // The interfaces must go while COM is still initialised, so CoUninitialize comes last.
    ReleaseAndClear(m_pServices);
    ReleaseAndClear(m_pLocator);
    CoUninitialize();
    m_hrConnectError = hr;
    return FALSE;
}

BOOL CWmiConnection::Connect() {
    m_waits = CWmiWaitLimit();
    m_firstFailure = Failure::None;
    return Open(Apartment::SingleThreadedOnly, 0);
}

BOOL CWmiConnection::ConnectWithin(const CWmiWaitLimit& waits) {
    m_waits = waits;
    m_firstFailure = Failure::None;
    return Open(Apartment::AnyApartment, WBEM_FLAG_CONNECT_USE_MAX_WAIT);
}

BOOL CWmiConnection::Open(Apartment apartment, LONG lConnectFlags) {
    HRESULT hr = CoInitialize(nullptr);
    if (hr == RPC_E_CHANGED_MODE && apartment == Apartment::AnyApartment) {
        // The thread is in the multithreaded apartment: join it once more, so
        // that Disconnect's CoUninitialize is balanced and the thread stays
        // in it.
        hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    }
    // S_FALSE, for a thread that already had COM initialised, passes this test and still needs its
    // own CoUninitialize. A failure here took no COM reference, hence the plain return instead of
    // AbandonConnect.
    if (FAILED(hr)) {
        m_hrConnectError = hr;
        return FALSE;
    }

    m_pLocator = nullptr;
    m_pServices = nullptr;

    hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                          reinterpret_cast<LPVOID*>(&m_pLocator));
    if (FAILED(hr)) {
        m_pLocator = nullptr;
        return AbandonConnect(hr);
    }

    ScopedBstr bstrNamespace;
    // Making the text can throw; catching it here lets the locator and COM be given back.
    try {
        const CString strNamespace(kNamespace);
        bstrNamespace.Reset(AllocSysString(strNamespace));
    } catch (const CMemoryException&) {
        return AbandonConnect(E_OUTOFMEMORY);
    }

    hr = m_pLocator->ConnectServer(bstrNamespace.Get(), nullptr, nullptr, nullptr, lConnectFlags, nullptr, nullptr,
                                   &m_pServices);
    bstrNamespace.Reset();
    if (FAILED(hr)) {
        m_pServices = nullptr;
        return AbandonConnect(hr);
    }

    hr = CoSetProxyBlanket(m_pServices, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                           RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hr)) return AbandonConnect(hr);
    m_hrConnectError = S_OK;
    return TRUE;
}

void CWmiConnection::NoteFailure(Failure failure) {
    if (m_firstFailure == Failure::None) m_firstFailure = failure;
}

void CWmiConnection::NoteTimedOut() {
    m_waits.NoteTimedOut();
    NoteFailure(Failure::TimedOut);
}

void CWmiConnection::NoteStepResult(HRESULT hr, QueryStep step) {
    if (IsOutOfMemory(hr)) {
        NoteFailure(Failure::OutOfMemory);
    } else if (m_waits.IsBounded() && IsWmiTimeout(hr)) {
        NoteTimedOut();
    } else if (FAILED(hr) && !(step == QueryStep::Property && hr == static_cast<HRESULT>(WBEM_E_NOT_FOUND))) {
        NoteFailure(Failure::QueryFailed);
    }
}

BOOL CWmiConnection::Disconnect() {
    ReleaseAndClear(m_pServices);
    ReleaseAndClear(m_pLocator);
    CoUninitialize();
    return TRUE;
}
