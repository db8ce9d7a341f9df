// CProcessorQuery: the ProcessorId of the last processor WMI returns.
#pragma once

#include "platform/mfc/afx.h"
#include "wmi/processor_record.h"
#include "wmi/wmi_query.h"

class CProcessorQuery : public CWmiQuery {
public:
    explicit CProcessorQuery(CWmiConnection* pConnection);
    ~CProcessorQuery() override;

    BOOL ResetValues() override;

    // Assigns the ProcessorId of each processor returned, in turn, to
    // strProcessorID. -1 when the query was refused or its walk failed,
    // otherwise the number of records (0).
    virtual int GetProcessorID(CString& strProcessorID);

    CPtrArray m_records;  // of ProcessorRecord*
};
