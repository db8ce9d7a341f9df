#include "wmi/disk_drive_query.h"

#include "wmi/last_value_walk.h"
#include "wmi/record_list.h"

CDiskDriveQuery::CDiskDriveQuery(CWmiConnection* pConnection) : CWmiQuery(pConnection) { m_records.SetSize(0, -1); }

// Runs before the base destructor, which releases any COM objects still held.
CDiskDriveQuery::~CDiskDriveQuery() { DeleteRecords<DiskDriveRecord>(m_records); }

BOOL CDiskDriveQuery::ResetValues() { return ResetValueTexts(m_strValues, m_records); }

int CDiskDriveQuery::GetDiskDriveID(CString& strDiskDriveID) {
    return ReadLastPropertyValue(*this, "select * from Win32_DiskDrive", "PNPDeviceID", strDiskDriveID,
                                 m_records.GetSize());
}

int CDiskDriveQuery::GetDiskDriveIdentity(CString& strDiskDriveID, CString& strSerialNumber) {
    const LastPropertyValue values[] = {{"PNPDeviceID", &strDiskDriveID}, {"SerialNumber", &strSerialNumber}};
    return ReadLastPropertyValues(*this, "select * from Win32_DiskDrive", values, 2) < 0 ? -1
                                                                                          : m_records.GetSize();
}
