#include "tools/kelvo_id_command.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "tools/comparison_report.h"
#include "tools/identity_report.h"
#include "tools/key_bytes.h"
#include "tools/sized_texts.h"

namespace kelvo_id {

namespace {

const char kUsage[] =
    "usage: kelvo-id [--all] [--json] [--decode]\n"
    "       kelvo-id --mac-list\n"
    "       kelvo-id --fingerprint [--json] --key-file FILE\n"
    "       kelvo-id --compare STORED [--json] --key-file FILE\n"
    "       kelvo-id --help | --version\n"
    "\n"
    "Prints the identity of this machine: the MAC address of the first\n"
    "qualifying network adapter, and the processor and disk drive\n"
    "identifiers in Base64, as labelled lines; then the virtual machine and\n"
    "the container it comes from, whether this process may run in a user\n"
    "namespace of its own, whose user may have chosen what it shows, and\n"
    "whether a system call filter may have hidden a fact from it.\n"
    "\n"
    "  --all       the MAC addresses of every qualifying adapter, joined by \";;;\"\n"
    "  --json      one JSON object instead of labelled lines; line feeds inside\n"
    "              a Base64 text are kept, escaped\n"
    "  --decode    the processor and disk drive identifiers decoded, for a person\n"
    "              to read (bytes that do not print are shown as \\xNN)\n"
    "  --mac-list  only the MAC addresses of every qualifying adapter\n"
    "  --fingerprint\n"
    "              this machine's fingerprint for the application whose key\n"
    "              --key-file names (its bytes as they are, 16 to 1024 of them)\n"
    "  --compare STORED\n"
    "              whether the fingerprint STORED, made with the same key, is of\n"
    "              this machine: a line for each part (matches, differs, only in\n"
    "              the stored text, only now), then the verdict (same, unsure or\n"
    "              other) and the step of the rule that gave it; blanks around\n"
    "              STORED, a line end of kelvo-id's own output among them, are\n"
    "              taken away\n"
    "  --key-file FILE\n"
    "              the application's key; it is never taken on the command line,\n"
    "              where other users see it\n"
    "  --help      this text\n"
    "  --version   kelvo-id's version (and the library's, where they differ)\n"
    "\n"
    "--mac-list takes no other option; --fingerprint and --compare take\n"
    "--key-file and --json and no other; --help and --version print their text\n"
    "whatever else is given. A bad option is refused with status 2.\n"
    "\n"
    "Exit status:\n"
    "  0  the identity or the fingerprint was printed; --compare: the same machine\n"
    "  1  no WMI connection could be opened on this thread\n"
    "  2  a bad option, or a key file that cannot be read or is not 16 to 1024 bytes\n"
    "  3  WMI did not answer within the library's deadline\n"
    "  4  memory ran out\n"
    "  5  the identity grew between each of kelvo-id's calls of the library\n"
    "  6  the library refused kelvo-id's arguments\n"
    "  7  the library gave a result kelvo-id does not know\n"
    "  8  the output could not be written\n"
    "  9  WMI refused or failed a query (a fact of the machine could not be read)\n"
    "  10 --compare: the verdict is another machine\n"
    "  11 the platform's cryptography could not compute the fingerprint\n"
    "  12 the library failed unexpectedly (a fault of Kelvo's, to be reported)\n"
    "  13 --compare: the verdict is unsure; confirm another way\n"
    "  14 --compare: the stored fingerprint was made with another key\n"
    "  15 --compare: the stored text is not a fingerprint\n";

// The two pointers refer to argv's own strings, so they are valid as long as argv is, and null
// means that the option was not given.
struct Options {
    ReportOptions report;
    bool macListOnly = false;
    bool fingerprint = false;
    const char* compare = nullptr;  // the stored fingerprint
    const char* keyFile = nullptr;
    bool help = false;
    bool version = false;
};

// The options kelvo-id takes, each with what it sets (with the argument that
// follows it, for those that take one).
struct OptionSpec {
    const char* name;
    bool takesValue;
    // A plain function pointer suffices because the lambdas in the table capture nothing. value is
    // null for an option that takes none.
    void (*set)(Options& options, const char* value);
};

const OptionSpec kOptionSpecs[] = {
    {"--all", false, [](Options& o, const char*) { o.report.allAdapters = true; }},
    {"--json", false, [](Options& o, const char*) { o.report.json = true; }},
    {"--decode", false, [](Options& o, const char*) { o.report.decode = true; }},
    {"--mac-list", false, [](Options& o, const char*) { o.macListOnly = true; }},
    {"--fingerprint", false, [](Options& o, const char*) { o.fingerprint = true; }},
    {"--compare", true, [](Options& o, const char* value) { o.compare = value; }},
    {"--key-file", true, [](Options& o, const char* value) { o.keyFile = value; }},
    {"--help", false, [](Options& o, const char*) { o.help = true; }},
    {"-h", false, [](Options& o, const char*) { o.help = true; }},
    {"--version", false, [](Options& o, const char*) { o.version = true; }},
};

// Refuses the command line: one line that says why, a second that says
// where to look, and the usage status.
int Refuse(FILE* err, const std::string& why) {
    // Returning the status lets a caller refuse and leave in one statement.
    std::fprintf(err, "kelvo-id: %s\nTry 'kelvo-id --help'.\n", why.c_str());
    return kExitUsage;
}

// Reads the arguments into *options; a status to end with when they are
// refused.
std::optional<int> ParseArguments(int argc, const char* const* argv, Options* options, FILE* err) {
    std::vector<std::string> given;  // the options, in their order
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const OptionSpec* known = nullptr;
        for (const OptionSpec& candidate : kOptionSpecs) {
            if (arg == candidate.name) known = &candidate;
        }
        if (known == nullptr) {
            if (!arg.empty() && arg[0] == '-') return Refuse(err, "unknown option '" + arg + "'");
            return Refuse(err, "unexpected argument '" + arg + "'");
        }
        const char* value = nullptr;
        if (known->takesValue) {
            if (i + 1 == argc) return Refuse(err, arg + " needs a value");
            value = argv[++i];
        }
        known->set(*options, value);
        given.push_back(arg);
    }
    if (options->help || options->version) return std::nullopt;

    // Combinations that make no sense, named as they were given.
    if (options->macListOnly) {
        for (const std::string& option : given) {
            if (option != "--mac-list") return Refuse(err, "--mac-list takes no other option (" + option + " given)");
        }
    }
    const bool fingerprinting = options->fingerprint || options->compare != nullptr;
    const ReportOptions& report = options->report;
    const bool identity = report.allAdapters || options->macListOnly || report.decode;
    if ((options->fingerprint && options->compare != nullptr) || (fingerprinting && identity) ||
        (fingerprinting != (options->keyFile != nullptr))) {
        return Refuse(err,
                      "--fingerprint or --compare STORED goes with --key-file FILE, and with no other option but --json");
    }
    return std::nullopt;
}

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
        {KELVO_E_HASH_FAILED, kExitHashFailed, "the platform's cryptography could not compute the fingerprint"},
        {KELVO_E_INTERNAL, kExitInternal, "the library failed unexpectedly (a fault of Kelvo's)"},
        {KELVO_E_KEY_MISMATCH, kExitKeyMismatch,
         "the stored fingerprint was made with another key: the application's key changed"},
        {KELVO_E_NOT_A_FINGERPRINT, kExitNotAFingerprint, "the stored text is not a fingerprint Kelvo makes"},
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
    // A full count from fwrite may only mean that the text reached the stream's buffer; an error
    // such as a full disk can first show in the flush, so both must succeed.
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

    const auto hardwareId = options.report.allAdapters ? exports.hardwareIdEx : exports.hardwareId;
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
    identity.syscallFilter = (flags & KELVO_KIND_SYSCALL_FILTER) != 0;
    return Print(out, err, FormatIdentity(identity, options.report));
}

// The key file's bytes, at most one more than a key may have, so that a file
// too long is told as such without reading it all. A status to end with, and
// its message, when it cannot be read: memory that ran out as the C library
// opened or read it (ENOMEM) is told as such, any other failure is the key
// file's.
std::optional<int> ReadKeyFile(const char* path, KeyBytes* key, FILE* err) {
    errno = 0;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        const int error = errno;
        if (error == ENOMEM) return Fail(err, KELVO_E_OUT_OF_MEMORY);
        std::fprintf(err, "kelvo-id: cannot read the key file '%s': %s\n", path, std::strerror(error));
        return kExitUsage;
    }
    // Unbuffered, so that the C library keeps no copy of the key in a buffer
    // of its own, which fclose would give back as it is.
    std::setvbuf(file, nullptr, _IONBF, 0);
    errno = 0;
    const size_t size = std::fread(key->Data(), 1, key->Capacity(), file);
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    key->SetSize(size);
    if (failed) {
        if (readError == ENOMEM) return Fail(err, KELVO_E_OUT_OF_MEMORY);
        std::fprintf(err, "kelvo-id: cannot read the key file '%s'\n", path);
        return kExitUsage;
    }
    if (size < KELVO_FINGERPRINT_KEY_MIN || size > KELVO_FINGERPRINT_KEY_MAX) {
        std::fprintf(err, "kelvo-id: the key file '%s' must hold %d to %d bytes\n", path, KELVO_FINGERPRINT_KEY_MIN,
                     KELVO_FINGERPRINT_KEY_MAX);
        return kExitUsage;
    }
    return std::nullopt;
}

int PrintFingerprint(const Options& options, const SizedExports& exports, FILE* out, FILE* err) {
    KeyBytes key;
    if (const std::optional<int> unread = ReadKeyFile(options.keyFile, &key, err)) return *unread;
    std::vector<std::string> texts;
    const int result = ReadSizedTexts(
        1,
        [&](char** b, KELVO_SIZE* cb) {
            return exports.fingerprint(key.Data(), static_cast<KELVO_SIZE>(key.Size()), b[0], &cb[0]);
        },
        &texts);
    if (result != KELVO_OK) return Fail(err, result);
    if (options.compare == nullptr) {
        return Print(out, err,
                     options.report.json ? "{\"fingerprint\": " + JsonString(texts[0]) + "}\n" : texts[0] + "\n");
    }

    Comparison comparison;
    // As the library reads it: without the blanks around it.
    comparison.stored = options.compare;
    const std::size_t first = comparison.stored.find_first_not_of(" \t\r\n");
    comparison.stored.erase(0, first == std::string::npos ? comparison.stored.size() : first);
    comparison.stored.erase(comparison.stored.find_last_not_of(" \t\r\n") + 1);
    comparison.current = texts[0];
    const int compared = exports.compare(options.compare, texts[0].c_str(), &comparison.present, &comparison.matched,
                                         &comparison.verdict);
    if (compared != KELVO_OK) return Fail(err, compared);
    const int status = Print(out, err, FormatComparison(comparison, options.report.json));
    if (status != kExitOk) return status;
    switch (comparison.verdict) {
        case KELVO_VERDICT_SAME: return kExitOk;
        case KELVO_VERDICT_UNSURE: return kExitUnsure;
        default: return kExitAnotherMachine;
    }
}

}  // namespace

int RunKelvoId(int argc, const char* const* argv, FILE* out, FILE* err, const SizedExports& exports) {
    // Strings and vectors below can throw anywhere, and this one handler turns running out of
    // memory into status 4. Other exceptions pass through.
    try {
        Options options;
        // An empty optional means carry on; a filled one holds the status to end with, its message
        // already written.
        if (const std::optional<int> refused = ParseArguments(argc, argv, &options, err)) return *refused;
        if (options.help) return Print(out, err, kUsage);
        if (options.version) {
            // kelvo-id's version, and the library's where the loader found
            // another.
            std::string text = std::string("kelvo-id ") + KELVO_VERSION_STRING;
            const char* library = exports.version();
            if (std::strcmp(library, KELVO_VERSION_STRING) != 0) text += std::string(" (library ") + library + ")";
            return Print(out, err, text + "\n");
        }
        // --compare needs no --fingerprint beside it, and ParseArguments has made sure that
        // keyFile is not null on this path.
        if (options.fingerprint || options.compare != nullptr) return PrintFingerprint(options, exports, out, err);
        return PrintIdentity(options, exports, out, err);
    } catch (const std::bad_alloc&) {
        return Fail(err, KELVO_E_OUT_OF_MEMORY);
    }
}

}  // namespace kelvo_id
