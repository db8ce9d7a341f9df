// Whether a seccomp filter may stand between the process and the machine.
// A filter can answer any system call with any error; one that answers "no
// such file" hides a fact as no read can tell from absence, so the flag
// says that the identity may lack what such a filter hid.
#include "machine_kind/machine_signals.h"
#include "machine_kind/process_status.h"

#if !defined(_WIN32)

namespace {

constexpr std::size_t kStatusLimit = 64 * 1024;

}  // namespace

bool MayFilterSystemCalls(CSignalReader& reader, const CProcfsView& procfs) {
    const std::optional<CSignalReader::IdentifiedText> status = reader.ReadIdentified("proc/self/status", kStatusLimit);
    if (!status || status->truncated || !procfs.IsOwnFile(status->identity)) return true;
    // "Seccomp:\t0" is no filter, 1 the strict mode, 2 filters; a kernel
    // built without seccomp shows no such line, and then none can be there.
    const std::optional<std::string> mode = StatusField(status->bytes, "Seccomp");
    return mode.has_value() && *mode != "0";
}

#else

bool MayFilterSystemCalls(CSignalReader&, const CProcfsView&) { return false; }

#endif
