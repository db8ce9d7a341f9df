// CDiskDriveQuery: the PNPDeviceID of the last disk drive WMI returns.
#pragma once

#include "platform/mfc/afx.h"
#include "wmi/disk_drive_record.h"
#include "wmi/wmi_query.h"

class CDiskDriveQuery : public CWmiQuery {
public:
    explicit CDiskDriveQuery(CWmiConnection* pConnection);
    ~CDiskDriveQuery() override;

    BOOL ResetValues() override;

    // Assigns the PNPDeviceID of each disk drive returned, in turn, to
    // strDiskDriveID. -1 when the query was refused or its walk failed,
    // otherwise the number of records (0).
    virtual int GetDiskDriveID(CString& strDiskDriveID);

    CPtrArray m_records;  // of DiskDriveRecord*
};
