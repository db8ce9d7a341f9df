/*
 * Runs a query and overwrites the caller's strings at each object, so that the last one wins.
 */
#include "wmi/last_value_walk.h"

int ReadLastPropertyValue(CWmiQuery& query, const char* pszQuery, const char* pszProperty, CString& strOut,
                          int nRecords) {
    const LastPropertyValue value = {pszProperty, &strOut};
    return ReadLastPropertyValues(query, pszQuery, &value, 1) < 0 ? -1 : nRecords;
}

int ReadLastPropertyValues(CWmiQuery& query, const char* pszQuery, const LastPropertyValue* pValues, int nValues) {
    if (!query.ExecQuery(pszQuery)) return -1;

    ULONG nReturned = 1;
    bool bError = false;
    for (;;) {
        if (!query.NextObject(&nReturned)) {
            bError = true;
            break;
        }
        if (nReturned == 0) break;
        // A property that is missing or null replaces earlier text with an empty string.
        for (int i = 0; i < nValues; ++i) *pValues[i].pstrOut = query.GetStringProperty(pValues[i].pszProperty);
    }
    // Both ways out of the loop pass here, because ExecQuery clears the enumerator pointer without
    // releasing it.
    query.ReleaseObjects();
    return bError ? -1 : 0;
}
