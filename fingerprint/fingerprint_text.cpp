/*
 * Hashes each part's values and writes them in one canonical form, so that neither the order nor
 * the repetition of MAC addresses shows in the text.
 */
#include "fingerprint/fingerprint_text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using PartHash = std::array<char, kPartHashLength>;

void AppendPart(std::string* pText, char tag, const std::vector<PartHash>& hashes) {
    if (hashes.empty()) return;
    *pText += ';';
    *pText += tag;
    *pText += '=';
    for (size_t i = 0; i < hashes.size(); ++i) {
        if (i > 0) *pText += ',';
        pText->append(hashes[i].data(), hashes[i].size());
    }
}

}  // namespace

NTSTATUS FingerprintText(const CPartHasher& hasher, const FingerprintValues& values, std::string* pText) {
    // Indexed by part, so the order must follow FingerprintPartIndex. The MAC slot stays empty
    // because its values come from values.macs.
    const std::vector<std::string> singles[kPartCount] = {
        {}, {values.processor}, {values.disk}, {values.system}, {values.os},
    };
    *pText = kFingerprintVersion;
    for (int nPart = 0; nPart < kPartCount; ++nPart) {
        const char tag = kFingerprintParts[nPart].tag;
        const std::vector<std::string>& texts = nPart == kPartMac ? values.macs : singles[nPart];
        std::vector<PartHash> hashes;
        hashes.reserve(texts.size());
        for (const std::string& text : texts) {
            // An empty value adds no hash, and AppendPart writes nothing for a part without
            // hashes, so a missing value leaves its part out.
            if (text.empty()) continue;
            PartHash hash;
            const NTSTATUS status = hasher.Hash(tag, text, hash.data());
            if (!BCRYPT_SUCCESS(status)) return status;
            hashes.push_back(hash);
        }
        // unique drops only equal neighbours, so the sort must come first. IsHashList and
        // ShareAHash also rely on the rising order.
        std::sort(hashes.begin(), hashes.end());
        hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
        AppendPart(pText, tag, hashes);
    }
    return kCngSuccess;
}
