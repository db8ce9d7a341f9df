// The kelvo-id command: options, the export calls and the report, with its
// output streams given, so tests can run it in-process.
#pragma once

#include <cstdio>

#include "exports/kelvo.h"

namespace kelvo_id {

// The exit statuses of kelvo-id, as its --help and manual page list them.
enum ExitStatus {
    kExitOk = 0,
    kExitNoConnection = 1,      // KELVO_E_NO_CONNECTION
    kExitUsage = 2,             // a bad option
    kExitTimeout = 3,           // KELVO_E_TIMEOUT
    kExitOutOfMemory = 4,       // KELVO_E_OUT_OF_MEMORY, or kelvo-id's own buffers
    kExitKeptGrowing = 5,       // KELVO_E_BUFFER_TOO_SMALL on every call
    kExitInvalidArgument = 6,   // KELVO_E_INVALID_ARGUMENT
    kExitUnknownResult = 7,     // a result kelvo.h does not name
    kExitWriteFailed = 8,       // the output could not be written
    kExitQueryFailed = 9,       // KELVO_E_QUERY_FAILED
    kExitAnotherMachine = 10,   // --compare: the verdict is another machine
    kExitHashFailed = 11,       // KELVO_E_HASH_FAILED
    kExitInternal = 12,         // KELVO_E_INTERNAL
    kExitUnsure = 13,           // --compare: the verdict is unsure
    kExitKeyMismatch = 14,      // KELVO_E_KEY_MISMATCH: the stored fingerprint was made with another key
    kExitNotAFingerprint = 15,  // KELVO_E_NOT_A_FINGERPRINT
};

// The sized exports kelvo-id calls: the library's own unless a test gives
// others.
struct SizedExports {
    decltype(&GetHardwareIDABuf) hardwareId = &GetHardwareIDABuf;
    decltype(&GetHardwareIDAExBuf) hardwareIdEx = &GetHardwareIDAExBuf;
    decltype(&GetMacIDBuf) macList = &GetMacIDBuf;
    decltype(&KelvoGetMachineKind) machineKind = &KelvoGetMachineKind;
    decltype(&KelvoGetFingerprint) fingerprint = &KelvoGetFingerprint;
    decltype(&KelvoCompareFingerprints) compare = &KelvoCompareFingerprints;
    decltype(&KelvoVersion) version = &KelvoVersion;
};

// Runs kelvo-id with its arguments (argv[0] is the program name) and returns
// its exit status; on a failure one line goes to err.
int RunKelvoId(int argc, const char* const* argv, FILE* out, FILE* err,
               const SizedExports& exports = SizedExports());

}  // namespace kelvo_id
