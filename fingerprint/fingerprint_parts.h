// The parts of a fingerprint, in the order its text lists them, with their
// tags, their bits in the masks of the comparison and what they count for.
#pragma once

#include <cstddef>

enum FingerprintPartIndex {
    kPartKeyCheck,
    kPartFlags,
    kPartUniversalMac,
    kPartLocalMac,
    kPartProcessor,
    kPartDisk,
    kPartSystem,
    kPartOs,
    kPartCount,
};

// What a part counts for in the verdict.
enum class PartWeight {
    None,         // the key check and the flags: no part of the machine
    Identifying,  // tells a machine from others
    Confirming,   // shared by many machines: a model code, a shared address
};

struct FingerprintPart {
    char tag;
    unsigned bit;  // KELVO_PART_; 0 for a part the masks do not show
    PartWeight weight;
    bool manyValues;  // a list of hashes rather than one
};

inline constexpr FingerprintPart kFingerprintParts[kPartCount] = {
    {'k', 0u, PartWeight::None, false},          // the key check: the hash of an empty value
    {'f', 0u, PartWeight::None, false},          // the flags, not hashed: "c", "u", "cu"
    {'m', 1u, PartWeight::Identifying, true},    // each universally administered MAC address
    {'l', 32u, PartWeight::Confirming, true},    // each locally administered one
    {'p', 2u, PartWeight::Confirming, false},    // the processor ID
    {'d', 4u, PartWeight::Identifying, false},   // the disk's serial
    {'s', 8u, PartWeight::Identifying, false},   // the system UUID
    {'o', 16u, PartWeight::Identifying, false},  // the OS machine id; only confirming in a container
};

// The flags' letters: the machine kind names a container; a user namespace
// stands between the process and the machine.
inline constexpr char kFlagContainer = 'c';
inline constexpr char kFlagUserNamespace = 'u';

// What every fingerprint text starts with; a new format takes a new one.
inline constexpr char kFingerprintVersion[] = "kelvo2";
inline constexpr size_t kFingerprintVersionLength = sizeof kFingerprintVersion - 1;

// Bytes of HMAC-SHA-256 kept for a value, and the characters they take in
// unpadded Base64url.
inline constexpr size_t kPartHashBytes = 16;
inline constexpr size_t kPartHashLength = 22;
