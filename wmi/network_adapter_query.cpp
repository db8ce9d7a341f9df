#include "wmi/network_adapter_query.h"

#include "wmi/record_list.h"

namespace {

const char kConfigurationQuery[] = "select * from Win32_NetworkAdapterConfiguration";
const char kAdapterQuery[] = "select * from Win32_NetworkAdapter";

}  // namespace

CNetworkAdapterQuery::CNetworkAdapterQuery(CWmiConnection* pConnection) : CWmiQuery(pConnection) {
    m_records.SetSize(0, -1);
}

CNetworkAdapterQuery::~CNetworkAdapterQuery() { DeleteRecords<NetworkAdapterRecord>(m_records); }

BOOL CNetworkAdapterQuery::ResetValues() { return ResetValueTexts(m_strValues, m_records); }

int CNetworkAdapterQuery::WalkQualifyingAdapters(CString& strOut, Collect collect) {
    if (!ExecQuery(kConfigurationQuery)) return -1;

    // The first pass: IPEnabled of every configuration, in WMI's order. A
    // failing step ends the list where it is; it is not an error.
    CUIntArray ipEnabled;
    ULONG nReturned = 1;
    while (NextObject(&nReturned) && nReturned != 0) {
        ipEnabled.SetAtGrow(ipEnabled.GetSize(), GetBoolProperty("IPEnabled") ? 1u : 0u);
    }
    ReleaseObjects();

    // The second pass: the adapters, the k-th paired with the k-th
    // configuration.
    if (!ExecQuery(kAdapterQuery)) return -1;
    bool bError = false;
    nReturned = 1;
    for (int i = 0;; ++i) {
        if (!NextObject(&nReturned)) {
            bError = true;
            break;
        }
        if (nReturned == 0) break;

        const BOOL bInstalled = GetBoolProperty("Installed");
        const CString strMac = GetStringProperty("MACAddress");
        const int nAdapterType = GetByteProperty("AdapterTypeID");
        const bool bQualifies = bInstalled && !strMac.IsEmpty() && i < ipEnabled.GetSize() &&
                                ipEnabled.GetAt(i) != 0 && nAdapterType == 0;
        if (!bQualifies) continue;

        const CString strAddress = GetStringProperty("MACAddress");
        if (collect == Collect::First) {
            strOut = strAddress;
            break;
        }
        strOut += strAddress;
        strOut += ";;;";
    }
    // However the walk ended, the list loses the run of ';' at its end.
    if (collect == Collect::All) strOut.TrimRight(";;;");
    ReleaseObjects();
    return bError ? -1 : m_records.GetSize();
}

int CNetworkAdapterQuery::GetMacAddress(CString& strMac) { return WalkQualifyingAdapters(strMac, Collect::First); }

int CNetworkAdapterQuery::GetMacAddressList(CString& strMacList) {
    return WalkQualifyingAdapters(strMacList, Collect::All);
}
