/*
 * Loads a whole PE file into memory and picks facts out of it by offset. ReadPeFile goes from the
 * DOS header to the PE signature, the file header and the optional header, whose magic selects the
 * 32-bit or the 64-bit layout. The section headers must be loaded before the export and import
 * directories are followed, because those hold addresses relative to the loaded image, which
 * OffsetOfRva turns into file offsets. Reads go through the bounds check in At, so a truncated
 * file ends in std::runtime_error.
 */
#include "tests/windows/pe_file.h"

#include <windows.h>

#include <cstring>
#include <stdexcept>

namespace windows_test {

namespace {

// The section list stays empty until SetSections runs; before that OffsetOfRva throws for every
// address.
class Image {
public:
    explicit Image(const std::wstring& path) {
        HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (hFile == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the file");
        LARGE_INTEGER size;
        if (!GetFileSizeEx(hFile, &size)) {
            CloseHandle(hFile);
            throw std::runtime_error("cannot size the file");
        }
        m_bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD nRead = 0;
        const BOOL bRead = ReadFile(hFile, m_bytes.data(), static_cast<DWORD>(m_bytes.size()), &nRead, nullptr);
        CloseHandle(hFile);
        if (!bRead || nRead != m_bytes.size()) throw std::runtime_error("cannot read the file");
    }

    template <typename T>
    T At(size_t nOffset) const {
        // The offset is compared first so that the subtraction cannot wrap. In a 100-byte file a
        // 4-byte read at 96 passes and one at 97 throws.
        if (nOffset > m_bytes.size() || m_bytes.size() - nOffset < sizeof(T)) throw std::runtime_error("truncated");
        T value;
        // Copied instead of cast, since an offset in the file need not be aligned for T.
        std::memcpy(&value, m_bytes.data() + nOffset, sizeof(T));
        return value;
    }

    std::string TextAt(size_t nOffset) const {
        std::string text;
        for (;; ++nOffset) {
            const char ch = At<char>(nOffset);
            if (ch == '\0') return text;
            text += ch;
        }
    }

    void SetSections(size_t nFirst, unsigned nCount) {
        for (unsigned i = 0; i < nCount; ++i) m_sections.push_back(At<IMAGE_SECTION_HEADER>(nFirst + i * sizeof(IMAGE_SECTION_HEADER)));
    }

    size_t OffsetOfRva(uint32_t nRva) const {
        for (const IMAGE_SECTION_HEADER& section : m_sections) {
            const uint32_t nSize = section.Misc.VirtualSize > section.SizeOfRawData ? section.Misc.VirtualSize
                                                                                    : section.SizeOfRawData;
            if (nRva >= section.VirtualAddress && nRva - section.VirtualAddress < nSize) {
                // With a section at address 0x1000 whose raw data starts at 0x400, address 0x1010
                // becomes offset 0x410.
                return section.PointerToRawData + (nRva - section.VirtualAddress);
            }
        }
        throw std::runtime_error("address outside every section");
    }

private:
    std::vector<unsigned char> m_bytes;
    std::vector<IMAGE_SECTION_HEADER> m_sections;
};

}  // namespace

PeFile ReadPeFile(const std::wstring& path) {
    Image image(path);
    PeFile pe;

    const auto dos = image.At<IMAGE_DOS_HEADER>(0);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE) throw std::runtime_error("no MZ header");
    // A negative e_lfanew turns into a huge offset here, which At then rejects.
    const size_t nNt = static_cast<size_t>(dos.e_lfanew);
    if (image.At<uint32_t>(nNt) != IMAGE_NT_SIGNATURE) throw std::runtime_error("no PE signature");
    const auto fileHeader = image.At<IMAGE_FILE_HEADER>(nNt + 4);
    pe.nMachine = fileHeader.Machine;
    pe.nCharacteristics = fileHeader.Characteristics;
    const size_t nOptional = nNt + 4 + sizeof(IMAGE_FILE_HEADER);
    pe.nOptionalMagic = image.At<uint16_t>(nOptional);
    // PE32 (x86) and PE32+ (x64) differ in the optional header only.
    IMAGE_DATA_DIRECTORY exportDirectory;
    IMAGE_DATA_DIRECTORY importDirectory;
    if (pe.nOptionalMagic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        const auto optional = image.At<IMAGE_OPTIONAL_HEADER32>(nOptional);
        exportDirectory = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        importDirectory = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    } else if (pe.nOptionalMagic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        const auto optional = image.At<IMAGE_OPTIONAL_HEADER64>(nOptional);
        exportDirectory = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        importDirectory = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    } else {
        return pe;  // neither: nothing more is read
    }
    // The section table follows the optional header, whose length is taken from the file header
    // and not from sizeof.
    image.SetSections(nOptional + fileHeader.SizeOfOptionalHeader, fileHeader.NumberOfSections);

    if (exportDirectory.VirtualAddress != 0) {
        const auto table = image.At<IMAGE_EXPORT_DIRECTORY>(image.OffsetOfRva(exportDirectory.VirtualAddress));
        pe.strExportName = image.TextAt(image.OffsetOfRva(table.Name));
        pe.nOrdinalBase = table.Base;
        for (uint32_t i = 0; i < table.NumberOfFunctions; ++i) {
            PeExport entry;
            // Each slot of the address table gets an entry, even one with address zero, so the
            // index in exports stays the ordinal minus the base. The loop over the names relies on
            // this.
            entry.nOrdinal = table.Base + i;
            entry.nRva = image.At<uint32_t>(image.OffsetOfRva(table.AddressOfFunctions) + 4 * i);
            // With the export directory at 0x2000 and a size of 0x100, address 0x2080 is a
            // forwarder and 0x2100 is not.
            entry.bForwarded = entry.nRva >= exportDirectory.VirtualAddress &&
                               entry.nRva - exportDirectory.VirtualAddress < exportDirectory.Size;
            pe.exports.push_back(entry);
        }
        for (uint32_t i = 0; i < table.NumberOfNames; ++i) {
            const uint32_t nNameRva = image.At<uint32_t>(image.OffsetOfRva(table.AddressOfNames) + 4 * i);
            // This table holds indexes without the base added: with base 1, index 0 names the
            // export of ordinal 1.
            const uint16_t nIndex = image.At<uint16_t>(image.OffsetOfRva(table.AddressOfNameOrdinals) + 2 * i);
            if (nIndex >= pe.exports.size()) throw std::runtime_error("name of a missing export");
            pe.exports[nIndex].strName = image.TextAt(image.OffsetOfRva(nNameRva));
        }
    }

    if (importDirectory.VirtualAddress != 0) {
        size_t nEntry = image.OffsetOfRva(importDirectory.VirtualAddress);
        for (;; nEntry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto descriptor = image.At<IMAGE_IMPORT_DESCRIPTOR>(nEntry);
            // The import list carries no count; a descriptor without a name ends it.
            if (descriptor.Name == 0) break;
            pe.importedModules.push_back(image.TextAt(image.OffsetOfRva(descriptor.Name)));
        }
    }
    return pe;
}

}  // namespace windows_test
