// What the fingerprint hashes: the value texts of each part, worked out from
// the facts the machine gives. An empty list is an absent part.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fingerprint/fingerprint_parts.h"

// The facts as Kelvo reads them: the MAC list of GetMacID, ProcessorId as
// WMI gives it, the SerialNumber of the disk whose PNPDeviceID the identity
// reads, the UUID of Win32_ComputerSystemProduct, the OS machine id
// (MachineGuid; on Linux etc/machine-id) and the machine kind's word on a
// container and a user namespace.
struct MachineFacts {
    std::string macList;
    std::string processorId;
    std::string diskSerial;
    std::string systemUuid;
    std::string machineId;
    bool inContainer = false;
    bool inUserNamespace = false;
};

struct FingerprintValues {
    std::vector<std::string> values[kPartCount];  // each part's values (the flags' none)
    std::string flags;                            // "", "c", "u" or "cu"
};

// Each address of a MAC list, split at ";;;"; no value for an empty piece.
std::vector<std::string> MacListValues(std::string_view macList);

// Whether an address ("02:FC:00:00:00:01") is locally administered: bit 1
// (0x02) of its first octet set.
bool IsLocalMac(std::string_view mac);

// The disk's serial trimmed and in upper case; empty (absent) where it
// names no one disk: empty, one character repeated, or QEMU's default "QM"
// and five digits.
std::string DiskSerialValue(std::string_view serial);

// The system UUID trimmed and in upper case, 8-4-4-4-12 hexadecimal digits;
// empty (absent) for any other text, and for the UUIDs that many machines
// share: 32 digits of one or two characters repeated (all 0, all F,
// FEFE...), and the placeholders firmware writes.
std::string SystemUuidValue(std::string_view uuid);

// The OS machine id trimmed and in lower case: 32 hexadecimal digits, or a
// GUID of 8-4-4-4-12 digits; empty (absent) for any other text.
std::string OsMachineIdValue(std::string_view machineId);

// Every part's values, the key check's empty one included, and the flags.
FingerprintValues PartValues(const MachineFacts& facts);
