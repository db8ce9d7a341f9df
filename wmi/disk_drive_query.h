// CDiskDriveQuery: the PNPDeviceID of the last disk drive WMI returns, and
// for the fingerprint that disk's SerialNumber.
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

    // As GetDiskDriveID, with the SerialNumber of the same disk drive (each
    // returned, in turn) into strSerialNumber.
    int GetDiskDriveIdentity(CString& strDiskDriveID, CString& strSerialNumber);

    CPtrArray m_records;  // of DiskDriveRecord*
};
