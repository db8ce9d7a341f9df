// CComputerSystemProductQuery: the UUID of the machine's product, as its
// firmware gives it (SMBIOS), from Win32_ComputerSystemProduct.
#pragma once

#include "platform/mfc/afx.h"
#include "wmi/wmi_query.h"

class CComputerSystemProductQuery : public CWmiQuery {
public:
    explicit CComputerSystemProductQuery(CWmiConnection* pConnection) : CWmiQuery(pConnection) {}

    // Assigns the UUID of each object returned (Windows gives one), in turn,
    // to strUuid. -1 when the query was refused or its walk failed,
    // otherwise 0.
    int GetUUID(CString& strUuid);
};
