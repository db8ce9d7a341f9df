#include "tools/kelvo_id_command.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tools/identity_report.h"
#include "tools/sized_texts.h"

namespace kelvo_id {

namespace {

const char kUsage[] =
    "usage: kelvo-id [--all] [--json] [--decode]\n"
    "       kelvo-id --mac-list\n"
    "       kelvo-id --help | --version\n"
    "\n"
    "Prints the identity of this machine: the MAC address of the first\n"
    "qualifying network adapter, and the processor and disk drive\n"
    "identifiers in Base64, as labelled lines; then the virtual machine and\n"
    "the container it comes from, and whether this process runs in a user\n"
    "namespace of its own, whose user may have chosen what it shows.\n"
    "\n"
    "  --all       the MAC addresses of every qualifying adapter, joined by \";;;\"\n"
    "  --json      one JSON object instead of labelled lines; line feeds inside\n"
    "              a Base64 text are kept, escaped\n"
    "  --decode    the processor and disk drive identifiers decoded, for a person\n"
    "              to read (bytes that do not print are shown as \\xNN)\n"
    "  --mac-list  only the MAC addresses of every qualifying adapter\n"
    "  --help      this text\n"
    "  --version   kelvo-id's version\n"
    "\n"
    "Exit status:\n"
    "  0  the identity was printed\n"
    "  1  no WMI connection could be opened on this thread\n"
    "  2  a bad option\n"
    "  3  WMI did not answer within the library's deadline\n"
    "  4  memory ran out\n"
    "  5  the identity grew between each of kelvo-id's calls of the library\n"
    "  6  the library refused kelvo-id's arguments\n"
    "  7  the library gave a result kelvo-id does not know\n"
    "  8  the output could not be written\n"
    "  9  WMI refused or failed a query (a fact of the machine could not be read)\n";

struct Options {
    ReportOptions report;
    bool all = false;
    bool macListOnly = false;
};

// The exit status and message for a result other than KELVO_OK.
int Fail(FILE* err, int result) {
    struct Failure {
        int result;
        int status;
        const char* message;
    };
    static const Failure kFailures[] = {
        {KELVO_E_NO_CONNECTION, kExitNoConnection, "could not open a WMI connection on this thread"},
        {KELVO_E_TIMEOUT, kExitTimeout, "WMI did not answer within the library's deadline"},
        {KELVO_E_OUT_OF_MEMORY, kExitOutOfMemory, "memory ran out"},
        {KELVO_E_BUFFER_TOO_SMALL, kExitKeptGrowing, "the identity grew between each of kelvo-id's calls"},
        {KELVO_E_INVALID_ARGUMENT, kExitInvalidArgument, "the library refused kelvo-id's arguments"},
        {KELVO_E_QUERY_FAILED, kExitQueryFailed,
         "WMI refused or failed a query: a fact of this machine could not be read"},
    };
    for (const Failure& failure : kFailures) {
        if (failure.result == result) {
            std::fprintf(err, "kelvo-id: %s\n", failure.message);
            return failure.status;
        }
    }
    std::fprintf(err, "kelvo-id: the library gave the unknown result %d\n", result);
    return kExitUnknownResult;
}

// Writes text and checks that it reached its file.
int Print(FILE* out, FILE* err, const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (written && std::fflush(out) == 0) return kExitOk;
    std::fprintf(err, "kelvo-id: could not write the output\n");
    return kExitWriteFailed;
}

int PrintIdentity(const Options& options, const SizedExports& exports, FILE* out, FILE* err) {
    std::vector<std::string> texts;
    if (options.macListOnly) {
        const int result = ReadSizedTexts(
            1, [&](char** b, KELVO_SIZE* cb) { return exports.macList(b[0], &cb[0]); }, &texts);
        if (result != KELVO_OK) return Fail(err, result);
        return Print(out, err, texts[0] + "\n");
    }

    const auto hardwareId = options.all ? exports.hardwareIdEx : exports.hardwareId;
    const int result = ReadSizedTexts(
        3, [&](char** b, KELVO_SIZE* cb) { return hardwareId(b[0], &cb[0], b[1], &cb[1], b[2], &cb[2]); },
        &texts);
    if (result != KELVO_OK) return Fail(err, result);
    Identity identity;
    identity.mac = texts[0];
    identity.processorId = texts[1];
    identity.diskDriveId = texts[2];

    // The machine kind's identifiers fit KELVO_KIND_SIZE, so one call does.
    char virtualMachine[KELVO_KIND_SIZE], container[KELVO_KIND_SIZE];
    KELVO_SIZE cbVirtualMachine = sizeof virtualMachine, cbContainer = sizeof container;
    unsigned flags = 0;
    const int kindResult = exports.machineKind(virtualMachine, &cbVirtualMachine, container, &cbContainer, &flags);
    if (kindResult != KELVO_OK) return Fail(err, kindResult);
    identity.virtualMachine = virtualMachine;
    identity.container = container;
    identity.userNamespace = (flags & KELVO_KIND_USER_NAMESPACE) != 0;
    return Print(out, err, FormatIdentity(identity, options.report));
}

}  // namespace

int RunKelvoId(int argc, const char* const* argv, FILE* out, FILE* err, const SizedExports& exports) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            return Print(out, err, kUsage);
        } else if (std::strcmp(arg, "--version") == 0) {
            return Print(out, err, std::string("kelvo-id ") + KELVO_VERSION_TEXT + "\n");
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
            return kExitUsage;
        }
    }

    try {
        return PrintIdentity(options, exports, out, err);
    } catch (const std::bad_alloc&) {
        return Fail(err, KELVO_E_OUT_OF_MEMORY);
    }
}

}  // namespace kelvo_id
