#include "fingerprint/fingerprint_text.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using PartHash = std::array<char, kPartHashLength>;

void AppendPart(std::string* pText, char tag, const std::string& list) {
    *pText += ';';
    *pText += tag;
    *pText += '=';
    *pText += list;
}

}  // namespace

NTSTATUS FingerprintText(const CPartHasher& hasher, const FingerprintValues& values, std::string* pText) {
    *pText = kFingerprintVersion;
    for (int nPart = 0; nPart < kPartCount; ++nPart) {
        const char tag = kFingerprintParts[nPart].tag;
        if (nPart == kPartFlags) {
            if (!values.flags.empty()) AppendPart(pText, tag, values.flags);
            continue;
        }
        std::vector<PartHash> hashes;
        hashes.reserve(values.values[nPart].size());
        for (const std::string& value : values.values[nPart]) {
            PartHash hash;
            const NTSTATUS status = hasher.Hash(tag, value, hash.data());
            if (!BCRYPT_SUCCESS(status)) return status;
            hashes.push_back(hash);
        }
        if (hashes.empty()) continue;
        std::sort(hashes.begin(), hashes.end());
        hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
        std::string list;
        for (const PartHash& hash : hashes) {
            if (!list.empty()) list += ',';
            list.append(hash.data(), hash.size());
        }
        AppendPart(pText, tag, list);
    }
    return kCngSuccess;
}
