/*
 * Fetches the product's UUID through the shared walk, with 0 for success.
 */
#include "wmi/computer_system_product_query.h"

#include "wmi/last_value_walk.h"

int CComputerSystemProductQuery::GetUUID(CString& strUuid) {
    return ReadLastPropertyValue(*this, "select * from Win32_ComputerSystemProduct", "UUID", strUuid, 0);
}
