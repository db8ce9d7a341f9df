#include "wmi/wmi_query.h"

#include "platform/platform_handles.h"

namespace {

// Reads one property of pObject into var. The value counts only when Get
// returned exactly S_OK and the value is not null.
bool ReadProperty(CWmiConnection& connection, IWbemClassObject* pObject, const CString& strName,
                  ScopedVariant& var) {
    ScopedBstr bstrName(AllocSysString(strName));
    const HRESULT hr = pObject->Get(bstrName.Get(), 0, var.Receive(), nullptr, nullptr);
    connection.NoteStepResult(hr, CWmiConnection::QueryStep::Property);
    return hr == S_OK && var.Get().vt != VT_NULL;
}

// The integer value of a VARIANT of an integer type, widened to 64 bits.
bool IntegerValue(const VARIANT& var, LONGLONG* pValue) {
    switch (var.vt) {
        case VT_I1: *pValue = var.cVal; return true;
        case VT_UI1: *pValue = var.bVal; return true;
        case VT_I2: *pValue = var.iVal; return true;
        case VT_UI2: *pValue = var.uiVal; return true;
        case VT_I4: *pValue = var.lVal; return true;
        case VT_UI4: *pValue = var.ulVal; return true;
        case VT_INT: *pValue = var.intVal; return true;
        case VT_UINT: *pValue = var.uintVal; return true;
        case VT_BOOL: *pValue = var.boolVal; return true;
        default: return false;
    }
}

}  // namespace

CWmiQuery::CWmiQuery(CWmiConnection* pConnection)
    : m_pConnection(pConnection), m_pObject(nullptr), m_pEnum(nullptr) {}

// A query routine leaves nothing held; this only matters when an exception
// ended a walk half way.
CWmiQuery::~CWmiQuery() { ReleaseObjects(); }

BOOL CWmiQuery::ResetValues() { return TRUE; }

int CWmiQuery::Reserved() { return 0; }

BOOL CWmiQuery::ExecQuery(CString strQuery) {
    m_pObject = nullptr;
    m_pEnum = nullptr;

    // A bounded connection asks nothing more once a wait was cut short, and
    // runs its queries semi-synchronously, so that every wait for WMI is a
    // Next with a timeout.
    CWmiWaitLimit& waits = m_pConnection->m_waits;
    if (waits.IsBounded() && (waits.TimedOut() || waits.HasExpired())) {
        m_pConnection->NoteTimedOut();
        return FALSE;
    }
    const LONG lFlags = waits.IsBounded() ? WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY : WBEM_FLAG_FORWARD_ONLY;

    ScopedBstr bstrLanguage(SysAllocString(OLESTR("WQL")));
    ScopedBstr bstrQuery(AllocSysString(strQuery));
    const HRESULT hr =
        m_pConnection->m_pServices->ExecQuery(bstrLanguage.Get(), bstrQuery.Get(), lFlags, nullptr, &m_pEnum);
    bstrQuery.Reset();
    bstrLanguage.Reset();
    m_pConnection->NoteStepResult(hr);
    if (FAILED(hr)) {
        m_pEnum = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CWmiQuery::NextObject(ULONG* pnReturned) {
    if (m_pObject != nullptr) {
        m_pObject->Release();
        m_pObject = nullptr;
    }
    CWmiWaitLimit& waits = m_pConnection->m_waits;
    const LONG lTimeout = waits.NextTimeout();
    if (waits.IsBounded() && lTimeout == 0) {
        // Nothing is left of the deadline.
        m_pConnection->NoteTimedOut();
        *pnReturned = 0;
        return FALSE;
    }
    const HRESULT hr = m_pEnum->Next(lTimeout, 1, &m_pObject, pnReturned);
    m_pConnection->NoteStepResult(hr);
    if (FAILED(hr) || *pnReturned == 0) {
        // Nothing became current, whatever the enumerator left in the slot.
        m_pObject = nullptr;
    }
    if (waits.IsBounded() && IsWmiTimeout(hr)) {
        // The wait ran out (WBEM_S_TIMEDOUT comes with nothing returned); the
        // walk ends as failed.
        if (m_pObject != nullptr) {
            m_pObject->Release();
            m_pObject = nullptr;
        }
        *pnReturned = 0;
        return FALSE;
    }
    return SUCCEEDED(hr) ? TRUE : FALSE;
}

void CWmiQuery::ReleaseObjects() {
    if (m_pObject != nullptr) m_pObject->Release();
    if (m_pEnum != nullptr) m_pEnum->Release();
    m_pObject = nullptr;
    m_pEnum = nullptr;
}

CString CWmiQuery::GetStringProperty(CString strName) {
    CString strValue;
    ScopedVariant var;
    if (ReadProperty(*m_pConnection, m_pObject, strName, var) && var.Get().vt == VT_BSTR) {
        AssignWide(strValue, var.Get().bstrVal);
        strValue.TrimLeft();
        strValue.TrimRight();
    }
    return strValue;
}

int CWmiQuery::GetByteProperty(CString strName) {
    ScopedVariant var;
    LONGLONG nValue = 0;
    if (!ReadProperty(*m_pConnection, m_pObject, strName, var) || !IntegerValue(var.Get(), &nValue)) return 0;
    return static_cast<signed char>(static_cast<unsigned char>(nValue & 0xFF));
}

BOOL CWmiQuery::GetBoolProperty(CString strName) {
    ScopedVariant var;
    LONGLONG nValue = 0;
    if (!ReadProperty(*m_pConnection, m_pObject, strName, var) || !IntegerValue(var.Get(), &nValue)) return FALSE;
    return static_cast<VARIANT_BOOL>(nValue & 0xFFFF) == VARIANT_TRUE ? TRUE : FALSE;
}
