// The parts of a fingerprint, in the order its text lists them, with their
// tags and their bits in the masks of the comparison.
#pragma once

#include <cstddef>

enum FingerprintPartIndex {
    kPartMac,
    kPartProcessor,
    kPartDisk,
    kPartSystem,
    kPartOs,
    kPartCount,
};

struct FingerprintPart {
    char tag;
    unsigned bit;
    // MAC, disk, system and OS tell a machine from others; the processor ID,
    // a model code, only confirms.
    bool identifying;
};

inline constexpr FingerprintPart kFingerprintParts[kPartCount] = {
    {'m', 1u, true},   // each qualifying MAC address
    {'p', 2u, false},  // the processor ID
    {'d', 4u, true},   // the disk's PNPDeviceID
    {'s', 8u, true},   // the system UUID
    {'o', 16u, true},  // the OS machine id
};

// What every fingerprint text starts with; a new format takes a new one.
inline constexpr char kFingerprintVersion[] = "kelvo1";
inline constexpr size_t kFingerprintVersionLength = sizeof kFingerprintVersion - 1;

// Bytes of HMAC-SHA-256 kept for a value, and the characters they take in
// unpadded Base64url.
inline constexpr size_t kPartHashBytes = 16;
inline constexpr size_t kPartHashLength = 22;

// The bits of the identifying parts.
constexpr unsigned IdentifyingPartBits() {
    unsigned bits = 0;
    for (const FingerprintPart& part : kFingerprintParts) {
        if (part.identifying) bits |= part.bit;
    }
    return bits;
}
