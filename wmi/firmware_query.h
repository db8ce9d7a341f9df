// CFirmwareQuery: the firmware's identity strings (SMBIOS) as WMI gives
// them, the ones a virtual machine's firmware names its maker by.
#pragma once

#include "platform/mfc/afx.h"
#include "wmi/wmi_query.h"

// The strings, by the names Linux gives them in sys/class/dmi/id; each is
// the trimmed text of its property, empty where WMI gives none.
struct FirmwareStrings {
    CString strProductName;     // Win32_ComputerSystemProduct.Name
    CString strSystemVendor;    // Win32_ComputerSystemProduct.Vendor
    CString strProductVersion;  // Win32_ComputerSystemProduct.Version
    CString strBoardVendor;     // Win32_BaseBoard.Manufacturer
    CString strBiosVendor;      // Win32_BIOS.Manufacturer
};

class CFirmwareQuery : public CWmiQuery {
public:
    explicit CFirmwareQuery(CWmiConnection* pConnection);
    ~CFirmwareQuery() override;

    // Runs "select * from Win32_ComputerSystemProduct", then the same of
    // Win32_BaseBoard and Win32_BIOS, and reads the strings of the last
    // object of each (Windows gives one). -1 as soon as a query is refused
    // or its walk fails (the strings read before it stay), otherwise 0.
    int GetFirmwareStrings(FirmwareStrings& strings);
};
