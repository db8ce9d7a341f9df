// The four exports of Kelvo.dll as a host finds them with GetProcAddress.
#pragma once

#include <windows.h>

#include "exports/kelvo.h"
#include "tests/windows/loaded_library.h"

namespace windows_test {

typedef decltype(&GetHardwareID) GetHardwareIDFunction;
typedef decltype(&GetHardwareIDA) GetHardwareIDAFunction;
typedef decltype(&GetHardwareIDAEx) GetHardwareIDAExFunction;
typedef decltype(&GetMacID) GetMacIDFunction;

struct KelvoExports {
    GetHardwareIDFunction pGetHardwareID = nullptr;
    GetHardwareIDAFunction pGetHardwareIDA = nullptr;
    GetHardwareIDAExFunction pGetHardwareIDAEx = nullptr;
    GetMacIDFunction pGetMacID = nullptr;

    bool IsComplete() const { return pGetHardwareID && pGetHardwareIDA && pGetHardwareIDAEx && pGetMacID; }
};

// The exports by their names; a missing one stays null.
inline KelvoExports FindKelvoExports(const LoadedLibrary& library) {
    KelvoExports exports;
    exports.pGetHardwareID = library.FindAs<GetHardwareIDFunction>("GetHardwareID");
    exports.pGetHardwareIDA = library.FindAs<GetHardwareIDAFunction>("GetHardwareIDA");
    exports.pGetHardwareIDAEx = library.FindAs<GetHardwareIDAExFunction>("GetHardwareIDAEx");
    exports.pGetMacID = library.FindAs<GetMacIDFunction>("GetMacID");
    return exports;
}

}  // namespace windows_test
