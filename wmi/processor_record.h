// A result record of the processor query. The query keeps a list of them for
// its results; none is ever filled.
#pragma once

#include "platform/mfc/afx.h"

struct ProcessorRecord {
    DWORD dwFamily = 0;
    DWORD dwMaxClockSpeed = 0;
    CString strProcessorId;
    CString strName;
    CString strManufacturer;
    CString strDeviceID;
};
