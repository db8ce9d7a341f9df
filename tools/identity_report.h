// How kelvo-id shows the machine's identity: labelled lines or one JSON
// object, with the Base64 identifiers as they come or decoded.
#pragma once

#include <string>

namespace kelvo_id {

struct Identity {
    std::string mac;          // one address, or the list joined by ";;;"
    std::string processorId;  // Base64
    std::string diskDriveId;  // Base64
    std::string virtualMachine;  // KelvoGetMachineKind's identifiers
    std::string container;
    bool userNamespace = false;  // KELVO_KIND_USER_NAMESPACE
    bool syscallFilter = false;  // KELVO_KIND_SYSCALL_FILTER
};

struct ReportOptions {
    bool allAdapters = false;  // the MAC list of every qualifying adapter
    bool json = false;
    bool decode = false;  // show the processor and disk identifiers decoded
};

std::string FormatIdentity(const Identity& identity, const ReportOptions& options);

// The text as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

// The decoded form of a Base64 identifier for a person: printable bytes as
// they are, others as \xNN; "(not Base64)" followed by the text when it
// does not decode.
std::string DecodedForReading(const std::string& base64);

}  // namespace kelvo_id
