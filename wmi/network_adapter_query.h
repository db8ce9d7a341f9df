// CNetworkAdapterQuery: the MAC addresses of the qualifying network adapters.
// An adapter qualifies when it is installed, has a MAC address, its
// configuration (paired with it by position) is IP-enabled, and its adapter
// type is 0 (Ethernet 802.3).
#pragma once

#include "platform/mfc/afx.h"
#include "wmi/network_adapter_record.h"
#include "wmi/wmi_query.h"

class CNetworkAdapterQuery : public CWmiQuery {
public:
    explicit CNetworkAdapterQuery(CWmiConnection* pConnection);
    ~CNetworkAdapterQuery() override;

    BOOL ResetValues() override;

    // Puts the MAC address of the first qualifying adapter into strMac; leaves
    // it untouched when none qualifies. -1 when a query was refused or the
    // walk of the adapters failed, otherwise the number of records (0).
    virtual int GetMacAddress(CString& strMac);
    // Appends the MAC address of every qualifying adapter to strMacList, with
    // ";;;" between two addresses and nothing after the last.
    virtual int GetMacAddressList(CString& strMacList);

    CPtrArray m_records;  // of NetworkAdapterRecord*

private:
    enum class Collect { First, All };
    // The two passes that both routines share: IPEnabled of the
    // configurations, then the adapters paired with them by position.
    int WalkQualifyingAdapters(CString& strOut, Collect collect);
};
