// KelvoGetFingerprint: this machine's fingerprint under the host's key, in
// the frame of the sized exports. The parts are read on one connection, each
// query object built and destroyed around its own step, and the OS id from
// the registry; the hashes are CNG's.
#include <string>

#include "exports/kelvo.h"
#include "exports/sized_export_frame.h"
#include "fingerprint/fingerprint_text.h"
#include "platform/registry_read.h"
#include "platform/wmi_platform.h"
#include "wmi/computer_system_product_query.h"
#include "wmi/disk_drive_query.h"
#include "wmi/network_adapter_query.h"
#include "wmi/processor_query.h"

namespace {

// What leaves the frame's queries when the fingerprint cannot be made, with
// the result it gives. The connection closes on the way out.
struct FingerprintFailure {
    int nResult;
};

// A machine id is 32 or 36 characters; room for the blanks around it.
constexpr DWORD kMachineIdMaxChars = 64;

// Whether the frame gives a result of its own for what the connection
// noted (QueriesResult), so that nothing more is read or hashed.
bool FrameReports(const CWmiConnection& connection) { return QueriesResult(connection) != KELVO_OK; }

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

void ReadMachineFacts(CWmiConnection& connection, MachineFacts* pFacts) {
    bool bFailed = false;
    pFacts->macList = QueryText<CNetworkAdapterQuery>(connection, &CNetworkAdapterQuery::GetMacAddressList, &bFailed);
    pFacts->processorId = QueryText<CProcessorQuery>(connection, &CProcessorQuery::GetProcessorID, &bFailed);
    pFacts->pnpDeviceId = QueryText<CDiskDriveQuery>(connection, &CDiskDriveQuery::GetDiskDriveID, &bFailed);
    pFacts->systemUuid =
        QueryText<CComputerSystemProductQuery>(connection, &CComputerSystemProductQuery::GetUUID, &bFailed);
    // A wait, memory or a query that failed is the frame's to report.
    if (FrameReports(connection)) return;

    switch (ReadMachineGuid(&pFacts->machineId)) {
        case RegistryRead::Found:
        case RegistryRead::Absent:
        case RegistryRead::TooLong:  // no machine id: the part is absent
            break;
        case RegistryRead::OutOfMemory:
            throw std::bad_alloc();
        case RegistryRead::Failed:
            bFailed = true;
            break;
    }
    // A part that could not be read is not an absent part: a fingerprint
    // without it might still match where it should not, or fail to.
    if (bFailed) throw FingerprintFailure{KELVO_E_QUERY_FAILED};
}

// The fingerprint's text of the facts under the key.
CString FingerprintOf(const MachineFacts& facts, const void* pKey, KELVO_SIZE cbKey) {
    CPartHasher hasher;
    NTSTATUS status = hasher.Open(pKey, cbKey);
    std::string text;
    if (BCRYPT_SUCCESS(status)) status = FingerprintText(hasher, PartValues(facts), &text);
    if (status == kCngNoMemory) throw std::bad_alloc();
    if (!BCRYPT_SUCCESS(status)) throw FingerprintFailure{KELVO_E_HASH_FAILED};
    return CString(text.c_str());
}

}  // namespace

int KELVO_CALL KelvoGetFingerprint(const void* pKey, KELVO_SIZE cbKey, char* pszFingerprint,
                                   KELVO_SIZE* pcbFingerprint) {
    if (pKey == nullptr || cbKey == 0 || cbKey > KELVO_FINGERPRINT_KEY_MAX) return KELVO_E_INVALID_ARGUMENT;
    const SizedOutput outputs[] = {{pszFingerprint, pcbFingerprint}};
    try {
        return RunSizedExport(outputs, [pKey, cbKey](CWmiConnection& connection, CString* pTexts) {
            MachineFacts facts;
            ReadMachineFacts(connection, &facts);
            if (FrameReports(connection)) return;
            pTexts[0] = FingerprintOf(facts, pKey, cbKey);
        });
    } catch (const FingerprintFailure& failure) {
        return failure.nResult;
    }
}
