/*
 * Walks the loaded image's headers to its import descriptors, finds the DLL without regard to case
 * and the function by its exact name, and swaps the address in that slot. The constructor keeps
 * the slot and its former address, and the destructor writes that address back, so the module has
 * to stay loaded while the object lives.
 */
#include "tests/windows/import_patch.h"

#include <cstring>
#include <stdexcept>

namespace windows_test {

namespace {

bool WriteSlot(void** pSlot, void* pValue) {
    DWORD dwOld = 0;
    // Makes the slot writable for the one store, after which the former protection is put back; on
    // false the slot is unchanged.
    if (!VirtualProtect(pSlot, sizeof *pSlot, PAGE_READWRITE, &dwOld)) return false;
    *pSlot = pValue;
    VirtualProtect(pSlot, sizeof *pSlot, dwOld, &dwOld);
    return true;
}

}  // namespace

ImportPatch::ImportPatch(HMODULE hModule, const char* pszDll, const char* pszFunction, void* pReplacement)
    : m_pSlot(nullptr), m_pOriginal(nullptr) {
    auto* pBase = reinterpret_cast<BYTE*>(hModule);
    const auto* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase);
    const auto* pNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* pDescriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pBase + imports.VirtualAddress);
         pDescriptor->Name != 0; ++pDescriptor) {
        if (lstrcmpiA(reinterpret_cast<const char*>(pBase + pDescriptor->Name), pszDll) != 0) continue;
        auto* pNames = reinterpret_cast<const IMAGE_THUNK_DATA*>(pBase + pDescriptor->OriginalFirstThunk);
        auto* pSlots = reinterpret_cast<void**>(pBase + pDescriptor->FirstThunk);
        // The two arrays run in parallel: the name at index i belongs to the slot at index i. An
        // import by ordinal carries no name to compare.
        for (size_t i = 0; pNames[i].u1.AddressOfData != 0; ++i) {
            if (IMAGE_SNAP_BY_ORDINAL(pNames[i].u1.Ordinal)) continue;
            const auto* pName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(pBase + pNames[i].u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(pName->Name), pszFunction) != 0) continue;
            m_pSlot = &pSlots[i];
            m_pOriginal = *m_pSlot;
            if (!WriteSlot(m_pSlot, pReplacement)) throw std::runtime_error("cannot write the import address table");
            return;
        }
    }
    throw std::runtime_error("import not found");
}

ImportPatch::~ImportPatch() { WriteSlot(m_pSlot, m_pOriginal); }

}  // namespace windows_test
