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
