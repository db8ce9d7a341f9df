#include "fingerprint/fingerprint_reading.h"

#include "encoding/base64url.h"

namespace {

// Hashes are written at a fixed width, each followed by ',' but the last.
constexpr size_t kHashStride = kPartHashLength + 1;

int PartOfTag(char tag) {
    for (int nPart = 0; nPart < kPartCount; ++nPart) {
        if (kFingerprintParts[nPart].tag == tag) return nPart;
    }
    return -1;
}

bool IsHashList(std::string_view list, bool bManyAllowed) {
    if ((list.size() + 1) % kHashStride != 0) return false;
    const size_t nHashes = (list.size() + 1) / kHashStride;
    if (nHashes > 1 && !bManyAllowed) return false;
    for (size_t i = 0; i < nHashes; ++i) {
        const std::string_view hash = list.substr(i * kHashStride, kPartHashLength);
        if (!IsCanonicalBase64Url(hash.data(), hash.size())) return false;
        if (i + 1 < nHashes && list[i * kHashStride + kPartHashLength] != ',') return false;
        // Distinct and in byte order, as FingerprintText writes them.
        if (i > 0 && !(list.substr((i - 1) * kHashStride, kPartHashLength) < hash)) return false;
    }
    return true;
}

// The flags as FingerprintText writes them: at least one letter, each at
// most once, in their order.
bool ReadFlags(std::string_view flags, FingerprintReading* pReading) {
    if (flags.empty() || flags.size() > 2) return false;
    if (flags[0] == kFlagContainer) {
        pReading->inContainer = true;
        flags.remove_prefix(1);
    }
    if (!flags.empty() && flags[0] == kFlagUserNamespace) {
        pReading->inUserNamespace = true;
        flags.remove_prefix(1);
    }
    return flags.empty();
}

}  // namespace

bool ReadFingerprint(std::string_view text, FingerprintReading* pReading) {
    *pReading = FingerprintReading();
    if (text.substr(0, kFingerprintVersionLength) != kFingerprintVersion) return false;
    text.remove_prefix(kFingerprintVersionLength);
    int nLastPart = -1;
    while (!text.empty()) {
        // ";" tag "=" value, the value up to the next ";" or the end.
        if (text.size() < 3 || text[0] != ';' || text[2] != '=') return false;
        const int nPart = PartOfTag(text[1]);
        if (nPart <= nLastPart) return false;  // unknown, repeated or out of order
        // The key check comes first and always.
        if (nLastPart < kPartKeyCheck && nPart != kPartKeyCheck) return false;
        text.remove_prefix(3);
        const std::string_view value = text.substr(0, text.find(';'));
        if (nPart == kPartFlags) {
            if (!ReadFlags(value, pReading)) return false;
        } else {
            if (!IsHashList(value, kFingerprintParts[nPart].manyValues)) return false;
            pReading->hashes[nPart] = value;
        }
        nLastPart = nPart;
        text.remove_prefix(value.size());
    }
    return nLastPart >= kPartKeyCheck;
}
