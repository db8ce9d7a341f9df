// The exports of Kelvo.dll as a host finds them with GetProcAddress.
#pragma once

#include <windows.h>

#include "exports/kelvo_cstring.h"
#include "tests/windows/loaded_library.h"

namespace windows_test {

// Each type is taken from the function's declaration, so a changed signature reaches the tests at
// the next compile. decltype does not evaluate its operand, so none of these lines needs the
// function at link time.
typedef decltype(&GetHardwareID) GetHardwareIDFunction;
typedef decltype(&GetHardwareIDA) GetHardwareIDAFunction;
typedef decltype(&GetHardwareIDAEx) GetHardwareIDAExFunction;
typedef decltype(&GetMacID) GetMacIDFunction;
typedef decltype(&GetHardwareIDABuf) GetHardwareIDABufFunction;
typedef decltype(&GetHardwareIDAExBuf) GetHardwareIDAExBufFunction;
typedef decltype(&GetMacIDBuf) GetMacIDBufFunction;
typedef decltype(&KelvoVersion) KelvoVersionFunction;
typedef decltype(&KelvoResultText) KelvoResultTextFunction;
typedef decltype(&KelvoGetMachineKind) KelvoGetMachineKindFunction;

// Holds bare addresses and does not keep the library loaded: they are valid only until the
// LoadedLibrary they came from is freed.
struct KelvoExports {
    GetHardwareIDFunction pGetHardwareID = nullptr;
    GetHardwareIDAFunction pGetHardwareIDA = nullptr;
    GetHardwareIDAExFunction pGetHardwareIDAEx = nullptr;
    GetMacIDFunction pGetMacID = nullptr;
    GetHardwareIDABufFunction pGetHardwareIDABuf = nullptr;
    GetHardwareIDAExBufFunction pGetHardwareIDAExBuf = nullptr;
    GetMacIDBufFunction pGetMacIDBuf = nullptr;
    KelvoVersionFunction pKelvoVersion = nullptr;
    KelvoResultTextFunction pKelvoResultText = nullptr;
    KelvoGetMachineKindFunction pKelvoGetMachineKind = nullptr;

    // One null pointer is enough for false. A new export has to be added here as well as to the
    // lookups below for this check to cover it.
    bool IsComplete() const {
        return pGetHardwareID && pGetHardwareIDA && pGetHardwareIDAEx && pGetMacID && pGetHardwareIDABuf &&
               pGetHardwareIDAExBuf && pGetMacIDBuf && pKelvoVersion && pKelvoResultText &&
               pKelvoGetMachineKind;
    }
};

// The exports by their names; a missing one stays null.
inline KelvoExports FindKelvoExports(const LoadedLibrary& library) {
    KelvoExports exports;
    // The string literal makes FindAs deduce a const char* key, which picks the lookup by name and
    // not the one by ordinal. The cast to the given type is unchecked, so name and type have to
    // agree on each line.
    exports.pGetHardwareID = library.FindAs<GetHardwareIDFunction>("GetHardwareID");
    exports.pGetHardwareIDA = library.FindAs<GetHardwareIDAFunction>("GetHardwareIDA");
    exports.pGetHardwareIDAEx = library.FindAs<GetHardwareIDAExFunction>("GetHardwareIDAEx");
    exports.pGetMacID = library.FindAs<GetMacIDFunction>("GetMacID");
    exports.pGetHardwareIDABuf = library.FindAs<GetHardwareIDABufFunction>("GetHardwareIDABuf");
    exports.pGetHardwareIDAExBuf = library.FindAs<GetHardwareIDAExBufFunction>("GetHardwareIDAExBuf");
    exports.pGetMacIDBuf = library.FindAs<GetMacIDBufFunction>("GetMacIDBuf");
    exports.pKelvoVersion = library.FindAs<KelvoVersionFunction>("KelvoVersion");
    exports.pKelvoResultText = library.FindAs<KelvoResultTextFunction>("KelvoResultText");
    exports.pKelvoGetMachineKind = library.FindAs<KelvoGetMachineKindFunction>("KelvoGetMachineKind");
    return exports;
}

}  // namespace windows_test
