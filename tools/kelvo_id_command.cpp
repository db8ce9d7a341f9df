#include "tools/kelvo_id_command.h"

#include <cstring>
#include <string>
#include <vector>

#include "exports/kelvo.h"
#include "tools/identity_report.h"

namespace kelvo_id {

namespace {

// The library's outputs carry no size, so each buffer is far larger than
// any text a machine gives: a MAC address takes 17 characters and a
// separator 3; a Base64 identifier about 4/3 of its WMI text.
constexpr size_t kBufferSize = 256 * 1024;

const char kUsage[] =
    "usage: kelvo-id [--all] [--json] [--decode]\n"
    "       kelvo-id --mac-list\n"
    "\n"
    "Prints the identity of this machine: the MAC address of the first\n"
    "qualifying network adapter, and the processor and disk drive\n"
    "identifiers in Base64, as labelled lines.\n"
    "\n"
    "  --all       the MAC addresses of every qualifying adapter, joined by \";;;\"\n"
    "  --json      one JSON object instead of labelled lines; line feeds inside\n"
    "              a Base64 text are kept, escaped\n"
    "  --decode    the processor and disk drive identifiers decoded, for a person\n"
    "              to read (bytes that do not print are shown as \\xNN)\n"
    "  --mac-list  only the MAC addresses of every qualifying adapter\n"
    "  --help      this text\n"
    "\n"
    "Exit status: 0 on success, 1 when no WMI connection could be opened,\n"
    "2 for a bad option.\n";

struct Options {
    ReportOptions report;
    bool all = false;
    bool macListOnly = false;
};

int Fail(FILE* err, const char* message) {
    std::fprintf(err, "kelvo-id: %s\n", message);
    return 1;
}

}  // namespace

int RunKelvoId(int argc, const char* const* argv, FILE* out, FILE* err) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, out);
            return 0;
        } else if (std::strcmp(arg, "--all") == 0) {
            options.all = true;
        } else if (std::strcmp(arg, "--json") == 0) {
            options.report.json = true;
        } else if (std::strcmp(arg, "--decode") == 0) {
            options.report.decode = true;
        } else if (std::strcmp(arg, "--mac-list") == 0) {
            options.macListOnly = true;
        } else {
            std::fprintf(err, "kelvo-id: unknown option '%s'\n\n%s", arg, kUsage);
            return 2;
        }
    }

    std::vector<char> mac(kBufferSize, '\0');
    if (options.macListOnly) {
        if (!GetMacID(mac.data())) return Fail(err, "could not open a WMI connection on this thread");
        std::fprintf(out, "%s\n", mac.data());
        return 0;
    }

    std::vector<char> processor(kBufferSize, '\0');
    std::vector<char> disk(kBufferSize, '\0');
    const BOOL connected = options.all ? GetHardwareIDAEx(mac.data(), processor.data(), disk.data())
                                       : GetHardwareIDA(mac.data(), processor.data(), disk.data());
    if (!connected) return Fail(err, "could not open a WMI connection on this thread");

    const Identity identity{mac.data(), processor.data(), disk.data()};
    std::fputs(FormatIdentity(identity, options.report).c_str(), out);
    return 0;
}

}  // namespace kelvo_id
