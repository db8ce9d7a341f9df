#include "tools/identity_report.h"

#include <cstdio>

#include "tools/base64_text.h"

namespace kelvo_id {

namespace {

std::string HexEscape(unsigned char byte) {
    // Room for the backslash, the x, two digits and the terminator.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    return escaped;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        // The unsigned value keeps bytes from 0x80 up out of the control range below where char is
        // signed, so UTF-8 text passes unchanged.
        const auto byte = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20) {
                    char escaped[7];
                    std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
                    out += escaped;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

std::string DecodedForReading(const std::string& base64) {
    const auto bytes = DecodeBase64(base64);
    if (!bytes) return "(not Base64) " + base64;
    std::string out;
    for (char ch : *bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        // Fixed ASCII bounds keep the result independent of the locale; 0x00 shows as \x00 and
        // 0x7F as \x7F.
        if (byte >= 0x20 && byte < 0x7F) {
            out += ch;
        } else {
            out += HexEscape(byte);
        }
    }
    return out;
}

std::string FormatIdentity(const Identity& identity, const ReportOptions& options) {
    const std::string processor = options.decode ? DecodedForReading(identity.processorId) : identity.processorId;
    const std::string disk = options.decode ? DecodedForReading(identity.diskDriveId) : identity.diskDriveId;
    if (options.json) {
        const char* suffix = options.decode ? "Decoded" : "";
        // The member names are stable, as the manual page lists them.
        const char* mac = options.allAdapters ? "macList" : "mac";
        return std::string("{\"") + mac + "\": " + JsonString(identity.mac) + ", \"processorId" + suffix + "\": " + JsonString(processor) +
               ", \"diskDriveId" + suffix + "\": " + JsonString(disk) +
               ", \"virtualMachine\": " + JsonString(identity.virtualMachine) +
               ", \"container\": " + JsonString(identity.container) +
               ", \"userNamespace\": " + (identity.userNamespace ? "true" : "false") +
               ", \"syscallFilter\": " + (identity.syscallFilter ? "true" : "false") + "}\n";
    }
    return "MAC: " + identity.mac + "\nProcessor ID: " + processor + "\nDisk drive ID: " + disk +
           "\nVirtual machine: " + identity.virtualMachine + "\nContainer: " + identity.container +
           "\nUser namespace: " + (identity.userNamespace ? "yes" : "no") +
           "\nSystem call filter: " + (identity.syscallFilter ? "yes" : "no") + "\n";
}

}  // namespace kelvo_id
