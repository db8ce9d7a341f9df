// Makes a chosen allocation of the MFC-style layer fail: while an object of
// this class lives, kelvomfc.dll's import of malloc points at a function that
// fails the nth call made on the armed thread and passes every other call on.
#pragma once

#include "tests/windows/import_patch.h"

namespace windows_test {

class LayerAllocationFailure {
public:
    LayerAllocationFailure();
    ~LayerAllocationFailure();

    // From now on the nth allocation on the calling thread (counted from 1)
    // fails; 0 disarms.
    static void Arm(long n);
    // Whether the armed failure has happened.
    static bool Delivered();

private:
    ImportPatch m_patch;
};

}  // namespace windows_test
