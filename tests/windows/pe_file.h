// Reads the headers, the export table and the import list of a PE file from
// its bytes on disk, without the loader, so a test sees what the file itself
// says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace windows_test {

struct PeExport {
    std::string strName;  // empty for an export by ordinal only
    uint32_t nOrdinal;
    uint32_t nRva;
    bool bForwarded;  // the address points into the export table: a forwarder
};

struct PeFile {
    uint16_t nMachine = 0;
    uint16_t nCharacteristics = 0;
    uint16_t nOptionalMagic = 0;
    std::string strExportName;  // the module name the export table gives
    uint32_t nOrdinalBase = 0;
    std::vector<PeExport> exports;  // in the order of the address table
    std::vector<std::string> importedModules;
};

// Reads the file at path; throws std::runtime_error when it is not a PE file
// this reader understands.
PeFile ReadPeFile(const std::wstring& path);

}  // namespace windows_test
