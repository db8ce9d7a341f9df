/*
 * Fills the firmware strings with three WMI queries run in turn on one query object, each through
 * the shared walk, which releases its enumerator before the next query starts.
 */
#include "wmi/firmware_query.h"

#include "wmi/last_value_walk.h"

CFirmwareQuery::CFirmwareQuery(CWmiConnection* pConnection) : CWmiQuery(pConnection) {}

CFirmwareQuery::~CFirmwareQuery() = default;

int CFirmwareQuery::GetFirmwareStrings(FirmwareStrings& strings) {
    // The count passed with each table must match its rows, 3 here.
    const LastPropertyValue product[] = {
        {"Name", &strings.strProductName},
        {"Vendor", &strings.strSystemVendor},
        {"Version", &strings.strProductVersion},
    };
    const LastPropertyValue board[] = {{"Manufacturer", &strings.strBoardVendor}};
    const LastPropertyValue bios[] = {{"Manufacturer", &strings.strBiosVendor}};
    if (ReadLastPropertyValues(*this, "select * from Win32_ComputerSystemProduct", product, 3) < 0) return -1;
    if (ReadLastPropertyValues(*this, "select * from Win32_BaseBoard", board, 1) < 0) return -1;
    if (ReadLastPropertyValues(*this, "select * from Win32_BIOS", bios, 1) < 0) return -1;
    return 0;
}
