// The kelvo-id command: options, the export calls and the report, with its
// output streams given, so tests can run it in-process.
#pragma once

#include <cstdio>

namespace kelvo_id {

// Runs kelvo-id with its arguments (argv[0] is the program name). Returns the
// exit status: 0 on success, 1 when no WMI connection could be opened (with
// one line on err), 2 for a bad option.
int RunKelvoId(int argc, const char* const* argv, FILE* out, FILE* err);

}  // namespace kelvo_id
