/*
 * Takes the running executable's path, cuts it after the last separator and appends the name.
 */
#include "tests/windows/binary_folder.h"

#include <windows.h>

namespace windows_test {

std::wstring BinaryPath(const wchar_t* name) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD nLength = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        // A truncated path returns the whole buffer size, so only a smaller result ends the loop.
        if (nLength < path.size()) {
            path.resize(nLength);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t nSlash = path.find_last_of(L"\\/");
    path.resize(nSlash == std::wstring::npos ? 0 : nSlash + 1);
    return path + name;
}

}  // namespace windows_test
