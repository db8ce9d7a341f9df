// Where the binaries of the build sit: the test program, Kelvo.dll, the
// MFC-style layer and the probes all land in one folder.
#pragma once

#include <string>

namespace windows_test {

// The full path of the file called name in the test program's folder.
std::wstring BinaryPath(const wchar_t* name);

}  // namespace windows_test
