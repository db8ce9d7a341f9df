// A result record of the network adapter query. The query keeps a list of
// them for its results; none is ever filled.
#pragma once

#include "platform/mfc/afx.h"

struct NetworkAdapterRecord {
    DWORD dwIndex = 0;
    CString strName;
    CString strMacAddress;
    CString strDeviceID;
    CString strDescription;
};
