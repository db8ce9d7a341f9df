/*
 * Reads the ProcessorId through the shared last-value walk and owns the records listed for the
 * query.
 */
#include "wmi/processor_query.h"

#include "wmi/last_value_walk.h"
#include "wmi/record_list.h"

CProcessorQuery::CProcessorQuery(CWmiConnection* pConnection) : CWmiQuery(pConnection) { m_records.SetSize(0, -1); }

CProcessorQuery::~CProcessorQuery() { DeleteRecords<ProcessorRecord>(m_records); }

BOOL CProcessorQuery::ResetValues() { return ResetValueTexts(m_strValues, m_records); }

int CProcessorQuery::GetProcessorID(CString& strProcessorID) {
    // The list's size is the success result, so an empty list gives 0.
    return ReadLastPropertyValue(*this, "select * from Win32_Processor", "ProcessorId", strProcessorID,
                                 m_records.GetSize());
}
