// What the fingerprint hashes: the value texts of each part, worked out from
// the texts the machine gives. An empty text is an absent part.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The texts as Kelvo reads them: the MAC list of GetMacID, ProcessorId and
// PNPDeviceID as WMI gives them, the UUID of Win32_ComputerSystemProduct and
// the OS machine id (MachineGuid; on Linux etc/machine-id).
struct MachineFacts {
    std::string macList;
    std::string processorId;
    std::string pnpDeviceId;
    std::string systemUuid;
    std::string machineId;
};

struct FingerprintValues {
    std::vector<std::string> macs;  // each address of the MAC list, in its order
    std::string processor;
    std::string disk;
    std::string system;
    std::string os;
};

// Each address of a MAC list, split at ";;;"; no value for an empty piece.
std::vector<std::string> MacListValues(std::string_view macList);

// The system UUID trimmed and in upper case, 8-4-4-4-12 hexadecimal digits;
// empty (absent) for any other text, and for the UUIDs that many machines
// share: all zeros, all F, and 03000200-0400-0500-0006-000700080009.
std::string SystemUuidValue(std::string_view uuid);

// The OS machine id trimmed and in lower case: 32 hexadecimal digits, or a
// GUID of 8-4-4-4-12 digits; empty (absent) for any other text.
std::string OsMachineIdValue(std::string_view machineId);

// Every part's value; the processor and disk texts as they are.
FingerprintValues PartValues(const MachineFacts& facts);
