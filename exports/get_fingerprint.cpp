// KelvoGetFingerprint: this machine's fingerprint under the host's key, in
// the frame of the sized exports. The parts are read on one connection
// (machine_facts_reading.h); the hashes are CNG's.
#include <string>

#include "exports/kelvo.h"
#include "exports/sized_export_frame.h"
#include "fingerprint/fingerprint_text.h"
#include "fingerprint/machine_facts_reading.h"

namespace {

// The fingerprint's text of the facts under the key, into *pstrText.
int FingerprintOf(const MachineFacts& facts, const void* pKey, KELVO_SIZE cbKey, CString* pstrText) {
    CPartHasher hasher;
    NTSTATUS status = hasher.Open(pKey, cbKey);
    std::string text;
    if (BCRYPT_SUCCESS(status)) status = FingerprintText(hasher, PartValues(facts), &text);
    if (status == kCngNoMemory) return KELVO_E_OUT_OF_MEMORY;
    if (!BCRYPT_SUCCESS(status)) return KELVO_E_HASH_FAILED;
    *pstrText = text.c_str();
    return KELVO_OK;
}

}  // namespace

int KELVO_CALL KelvoGetFingerprint(const void* pKey, KELVO_SIZE cbKey, char* pszFingerprint,
                                   KELVO_SIZE* pcbFingerprint) {
    if (pKey == nullptr || cbKey < KELVO_FINGERPRINT_KEY_MIN || cbKey > KELVO_FINGERPRINT_KEY_MAX) {
        return KELVO_E_INVALID_ARGUMENT;
    }
    const SizedOutput outputs[] = {{pszFingerprint, pcbFingerprint}};
    return RunSizedExport(outputs, [pKey, cbKey](CWmiConnection& connection, CString* pTexts) {
        MachineFacts facts;
        const int nRead = ReadMachineFacts(connection, &facts);
        // A wait or memory that ran out is the frame's to report.
        if (nRead != KELVO_OK || connection.FirstFailure() != CWmiConnection::Failure::None) return nRead;
        return FingerprintOf(facts, pKey, cbKey, &pTexts[0]);
    });
}
