// Points one import of a loaded module at another function for the length
// of a scope, by rewriting the module's import address table. Only the
// module's own calls through that import are affected.
#pragma once

#include <windows.h>

namespace windows_test {

class ImportPatch {
public:
    // Throws std::runtime_error when hModule does not import pszFunction
    // from pszDll.
    ImportPatch(HMODULE hModule, const char* pszDll, const char* pszFunction, void* pReplacement);
    ~ImportPatch();

    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

    // The address the import had before.
    void* Original() const { return m_pOriginal; }

private:
    void** m_pSlot;
    void* m_pOriginal;
};

}  // namespace windows_test
