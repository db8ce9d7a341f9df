// A result record of the disk-drive query. The query keeps a list of them for
// its results; none is ever filled.
#pragma once

#include <cstdint>

#include "platform/mfc/afx.h"

struct DiskDriveRecord {
    DWORD dwIndex = 0;
    CString strModel;
    // The drive's geometry: 48 bytes of plain fields.
    uint32_t nBytesPerSector = 0;
    uint32_t nSectorsPerTrack = 0;
    uint32_t nTracksPerCylinder = 0;
    uint32_t nPartitions = 0;
    uint64_t nTotalCylinders = 0;
    uint64_t nTotalTracks = 0;
    uint64_t nTotalSectors = 0;
    uint64_t nSize = 0;
    CString strPNPDeviceID;
};
