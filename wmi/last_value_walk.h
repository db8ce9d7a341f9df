// The walk that the processor and disk-drive queries share: run the query,
// copy the property of every object returned into the caller's string, so
// that the last one stays.
#pragma once

#include "platform/mfc/afx.h"
#include "wmi/wmi_query.h"

// -1 when the query is refused or a step of the walk fails (the string then
// holds the value of the last object read before it), otherwise nRecords.
// The string is untouched when no object comes back.
int ReadLastPropertyValue(CWmiQuery& query, const char* pszQuery, const char* pszProperty, CString& strOut,
                          int nRecords);

// One property read by ReadLastPropertyValues, and the string it goes to.
struct LastPropertyValue {
    const char* pszProperty;
    CString* pstrOut;
};

// As ReadLastPropertyValue, for several properties of the same objects: the
// last object's value of each stays. -1 when the query is refused or a step
// of the walk fails, otherwise 0.
int ReadLastPropertyValues(CWmiQuery& query, const char* pszQuery, const LastPropertyValue* pValues, int nValues);
