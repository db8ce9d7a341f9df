// The system calls through which the provider reads the machine tree, as the
// test build's seam names them: there a test can make one kind of call on
// one path fail with a chosen errno, to walk every read point of the
// provider with every error the kernel gives. The build that is installed
// has no seam: each call is the kernel's.
#pragma once

#include "platform/com/com_export.h"

namespace kelvo_com {

enum class SystemCall {
    Open,      // openat of a file to read it, or of a folder to read relative to it
    Read,      // read of an open file
    List,      // opening a folder to list it, and getdents64
    Stat,      // fstatat and fstat: whether a path is there, is a folder or a link
    ReadLink,  // where a path leads: readlink of /proc/self/fd/<n>, realpath
};

// The errno a call on path (relative to folder, or absolute) is to fail
// with; 0 for none, which is all the installed build ever says.
#if defined(KELVO_TEST_SEAM)
int InjectedSystemCallError(SystemCall call, int folder, const char* path);
#else
inline int InjectedSystemCallError(SystemCall, int, const char*) { return 0; }
#endif

#if defined(KELVO_TEST_SEAM)
// One failure a test puts in place.
struct SystemCallFailure {
    SystemCall call;
    // The path the call is on ends with these whole components:
    // "sys/class/net/eth0/address", "eth0/address", or "address" for the
    // address of every interface.
    const char* pathSuffix;
    int error;
};

// From now on every call of failure->call on a path that ends with
// failure->pathSuffix fails with failure->error; null puts the kernel back.
// The caller keeps *failure alive while it is in place.
KELVO_COM_API void SetSystemCallFailure(const SystemCallFailure* failure);
#endif

}  // namespace kelvo_com
