// CWmiQuery: the base of the hardware queries. Runs one WQL query at a time
// on a connection, walks the result objects one by one and reads properties
// of the current object as text, as a small signed number or as yes/no.
#pragma once

#include "platform/mfc/afx.h"
#include "platform/wmi_platform.h"
#include "wmi/wmi_connection.h"

class CWmiQuery {
public:
    explicit CWmiQuery(CWmiConnection* pConnection);
    virtual ~CWmiQuery();

    CWmiQuery(const CWmiQuery&) = delete;
    CWmiQuery& operator=(const CWmiQuery&) = delete;

    virtual BOOL ResetValues();
    virtual int Reserved();

    // Runs strQuery (WQL, forward only) on the connection's services. TRUE when
    // WMI accepted it; the enumerator is then held. On a bounded connection
    // the query also returns at once (its objects come through Next), and
    // none runs once a wait was cut short or the deadline has passed.
    BOOL ExecQuery(CString strQuery);
    // Steps to the next object, waiting as long as the connection's waits
    // allow (without limit for Connect). TRUE when the call succeeded;
    // *pnReturned is then 1 for a new current object, 0 at the end of the
    // results. A wait that ran out gives FALSE and is noted on the
    // connection.
    BOOL NextObject(ULONG* pnReturned);
    // Releases the current object and the enumerator.
    void ReleaseObjects();

    // The property as trimmed text; empty when missing, null or not text.
    CString GetStringProperty(CString strName);
    // The lowest byte of an integer property as a signed number; 0 when
    // missing, null or not an integer.
    int GetByteProperty(CString strName);
    // TRUE only when the property's word is VARIANT_TRUE.
    BOOL GetBoolProperty(CString strName);

    CStringArray m_strValues;
    CWmiConnection* m_pConnection;
    IWbemClassObject* m_pObject;
    IEnumWbemClassObject* m_pEnum;
};
