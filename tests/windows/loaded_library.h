// A DLL loaded with LoadLibrary for the length of a scope.
#pragma once

#include <windows.h>

namespace windows_test {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const wchar_t* pszName) : m_hModule(LoadLibraryW(pszName)) {}
    ~LoadedLibrary() { Free(); }

    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    HMODULE Get() const { return m_hModule; }
    explicit operator bool() const { return m_hModule != nullptr; }

    // The export called pszName, or the one with the ordinal nOrdinal.
    FARPROC Find(const char* pszName) const { return GetProcAddress(m_hModule, pszName); }
    FARPROC Find(WORD nOrdinal) const {
        return GetProcAddress(m_hModule, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(nOrdinal)));
    }

    // The export as a function of type TFunction (through the generic
    // function type, which converts to any other without complaint).
    template <typename TFunction, typename TKey>
    TFunction FindAs(TKey key) const {
        return reinterpret_cast<TFunction>(reinterpret_cast<void (*)()>(Find(key)));
    }

    // Unloads now; FreeLibrary's result.
    BOOL Free() {
        if (m_hModule == nullptr) return TRUE;
        HMODULE hModule = m_hModule;
        m_hModule = nullptr;
        return FreeLibrary(hModule);
    }

private:
    HMODULE m_hModule;
};

}  // namespace windows_test
