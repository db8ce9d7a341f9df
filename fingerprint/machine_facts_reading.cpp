#include "fingerprint/machine_facts_reading.h"

#include <string>

#include "exports/kelvo.h"
#include "machine_kind/machine_kind.h"
#include "platform/registry/registry_read.h"
#include "wmi/computer_system_product_query.h"
#include "wmi/disk_drive_query.h"
#include "wmi/network_adapter_query.h"
#include "wmi/processor_query.h"

namespace {

// A machine id is 32 or 36 characters; room for the blanks around it.
constexpr DWORD kMachineIdMaxChars = 64;

std::string TextOf(const CString& str) { return std::string(static_cast<LPCSTR>(str), str.GetLength()); }

// Runs one query into a string of its own and gives its text; notes a query
// that was refused or whose walk failed.
template <typename Query, typename Read>
std::string QueryText(CWmiConnection& connection, Read read, bool* pbFailed) {
    CString strText;
    Query query(&connection);
    if ((query.*read)(strText) < 0) *pbFailed = true;
    return TextOf(strText);
}

// The SerialNumber of the disk whose PNPDeviceID the identity reads.
std::string DiskSerial(CWmiConnection& connection, bool* pbFailed) {
    CString strDiskDriveID;
    CString strSerial;
    CDiskDriveQuery query(&connection);
    if (query.GetDiskDriveIdentity(strDiskDriveID, strSerial) < 0) *pbFailed = true;
    return TextOf(strSerial);
}

// MachineGuid, from the 64-bit view of the registry: a 32-bit process on
// 64-bit Windows would otherwise read the redirected key, empty or another.
// Characters outside ASCII become '?', which no machine id holds.
RegistryRead ReadMachineGuid(std::string* pId) {
    RegistryString text;
    const RegistryRead read = ReadRegistryText(HKEY_LOCAL_MACHINE, OLESTR("SOFTWARE\\Microsoft\\Cryptography"),
                                               OLESTR("MachineGuid"), KEY_WOW64_64KEY, kMachineIdMaxChars, &text);
    if (read != RegistryRead::Found) return read;
    for (WCHAR c : text) pId->push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return read;
}

}  // namespace

int ReadMachineFacts(CWmiConnection& connection, MachineFacts* pFacts) {
    bool bFailed = false;
    pFacts->macList = QueryText<CNetworkAdapterQuery>(connection, &CNetworkAdapterQuery::GetMacAddressList, &bFailed);
    pFacts->processorId = QueryText<CProcessorQuery>(connection, &CProcessorQuery::GetProcessorID, &bFailed);
    pFacts->diskSerial = DiskSerial(connection, &bFailed);
    pFacts->systemUuid =
        QueryText<CComputerSystemProductQuery>(connection, &CComputerSystemProductQuery::GetUUID, &bFailed);
    if (bFailed) return KELVO_E_QUERY_FAILED;

    switch (ReadMachineGuid(&pFacts->machineId)) {
        case RegistryRead::Found:
        case RegistryRead::Absent:
        case RegistryRead::TooLong:  // no machine id: the part is absent
            break;
        case RegistryRead::OutOfMemory:
            return KELVO_E_OUT_OF_MEMORY;
        case RegistryRead::Failed:
            return KELVO_E_QUERY_FAILED;
    }

    // Where the facts come from: a container's, and what a user namespace's
    // user could have chosen.
    MachineKind kind;
    const int nKind = DecideMachineKind(connection, &kind);
    if (nKind != KELVO_OK) return nKind;
    pFacts->inContainer = kind.container != ContainerKind::None;
    pFacts->inUserNamespace = (kind.flags & KELVO_KIND_USER_NAMESPACE) != 0;
    return KELVO_OK;
}
