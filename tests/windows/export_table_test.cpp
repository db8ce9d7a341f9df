// Kelvo.dll as a file: a DLL of the host's architecture whose export table
// holds its functions under their plain names with the ordinals of kelvo.def
// and nothing else, found by a host under the name and under the ordinal alike, with the
// C calling convention, and needing no runtime DLL of the compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "tests/windows/binary_folder.h"
#include "tests/windows/fresh_thread.h"
#include "tests/windows/kelvo_exports.h"
#include "tests/windows/pe_file.h"
#include "tests/windows/stack_cleanup.h"

namespace windows_test {
namespace {

struct ExpectedExport {
    const char* pszName;
    WORD nOrdinal;
    unsigned nArguments;
};

const ExpectedExport kExpectedExports[] = {
    {"GetHardwareID", 1, 3},
    {"GetHardwareIDA", 2, 3},
    {"GetHardwareIDAEx", 3, 3},
    {"GetMacID", 4, 1},
    {"GetHardwareIDABuf", 5, 6},
    {"GetHardwareIDAExBuf", 6, 6},
    {"GetMacIDBuf", 7, 2},
    {"KelvoVersion", 8, 0},
    {"KelvoResultText", 9, 1},
    {"KelvoGetMachineKind", 10, 5},
    {"KelvoGetFingerprint", 11, 4},
    {"KelvoCompareFingerprints", 12, 5},
};

std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
}

// The DLL is built for the architecture of the host that loads it.
TEST(ExportTableTest, FileIsADllOfTheHostsArchitecture) {
    const PeFile pe = ReadPeFile(BinaryPath(L"Kelvo.dll"));
    EXPECT_TRUE(pe.nCharacteristics & IMAGE_FILE_DLL);
#if defined(__i386__)
    EXPECT_EQ(pe.nMachine, IMAGE_FILE_MACHINE_I386);
    EXPECT_EQ(pe.nOptionalMagic, IMAGE_NT_OPTIONAL_HDR32_MAGIC);
    EXPECT_TRUE(pe.nCharacteristics & IMAGE_FILE_32BIT_MACHINE);
#else
    EXPECT_EQ(pe.nMachine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(pe.nOptionalMagic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    EXPECT_FALSE(pe.nCharacteristics & IMAGE_FILE_32BIT_MACHINE);
    EXPECT_TRUE(pe.nCharacteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE);
#endif
}

TEST(ExportTableTest, ExactlyTheFunctionsOfKelvoDefUnderPlainNamesAndTheirOrdinals) {
    const PeFile pe = ReadPeFile(BinaryPath(L"Kelvo.dll"));
    EXPECT_EQ(pe.strExportName, "Kelvo.dll");
    EXPECT_EQ(pe.nOrdinalBase, 1u);
    // An ordinal that kelvo.def leaves free is a slot without an address and
    // without a name.
    std::vector<PeExport> used;
    for (const PeExport& entry : pe.exports) {
        if (entry.nRva != 0) {
            used.push_back(entry);
        } else {
            EXPECT_TRUE(entry.strName.empty()) << entry.nOrdinal;
        }
    }
    ASSERT_EQ(used.size(), std::size(kExpectedExports));
    for (size_t i = 0; i < used.size(); ++i) {
        SCOPED_TRACE(kExpectedExports[i].pszName);
        EXPECT_EQ(used[i].strName, kExpectedExports[i].pszName);
        EXPECT_EQ(used[i].nOrdinal, kExpectedExports[i].nOrdinal);
        EXPECT_FALSE(used[i].bForwarded);
    }
}

TEST(ExportTableTest, NeedsNoRuntimeDllOfTheCompiler) {
    for (const wchar_t* pszFile : {L"Kelvo.dll", L"kelvomfc.dll"}) {
        const PeFile pe = ReadPeFile(BinaryPath(pszFile));
        for (const std::string& strModule : pe.importedModules) {
            const std::string strLower = Lowercase(strModule);
            EXPECT_EQ(strLower.find("libgcc"), std::string::npos) << strModule;
            EXPECT_EQ(strLower.find("libstdc++"), std::string::npos) << strModule;
            EXPECT_EQ(strLower.find("pthread"), std::string::npos) << strModule;
        }
    }
    // The DLL reaches COM, OLE Automation and the MFC-style layer itself.
    std::vector<std::string> imports;
    for (const std::string& strModule : ReadPeFile(BinaryPath(L"Kelvo.dll")).importedModules) {
        imports.push_back(Lowercase(strModule));
    }
    for (const char* pszNeeded : {"kelvomfc.dll", "ole32.dll", "oleaut32.dll"}) {
        EXPECT_NE(std::find(imports.begin(), imports.end(), pszNeeded), imports.end()) << pszNeeded;
    }
}

TEST(ExportTableTest, HostFindsEachExportByNameAndByOrdinalAtOneAddress) {
    LoadedLibrary library(L"Kelvo.dll");
    ASSERT_TRUE(library) << GetLastError();
    for (const ExpectedExport& expected : kExpectedExports) {
        SCOPED_TRACE(expected.pszName);
        const FARPROC pByName = library.Find(expected.pszName);
        ASSERT_NE(pByName, nullptr);
        EXPECT_EQ(library.Find(expected.nOrdinal), pByName);
    }
    EXPECT_EQ(library.Find(static_cast<WORD>(std::size(kExpectedExports) + 1)), nullptr);
    // Decorated forms do not exist.
    EXPECT_EQ(library.Find("_GetMacID"), nullptr);
    EXPECT_EQ(library.Find("GetMacID@4"), nullptr);
    EXPECT_EQ(library.Find("DllMain"), nullptr);
    EXPECT_EQ(library.Find("RawDllMain"), nullptr);
}

// Every export leaves its arguments on the stack for the caller to remove.
// The calls return at once and write nothing: the original four run on an
// MTA thread, where they return 0, the others get null pointers, which
// they refuse, and the texts' functions only return a text.
TEST(ExportTableTest, ExportsUseTheCCallingConvention) {
#if !defined(__i386__)
    GTEST_SKIP() << "x64 has one calling convention: the caller always removes what it pushed";
#else
    LoadedLibrary library(L"Kelvo.dll");
    ASSERT_TRUE(library);
    RunOnFreshThread([&] {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        char buffer[3][16] = {};
        CString strings[3];
        for (const ExpectedExport& expected : kExpectedExports) {
            SCOPED_TRACE(expected.pszName);
            const FARPROC pFunction = library.Find(expected.pszName);
            ASSERT_NE(pFunction, nullptr);
            uint32_t arguments[6] = {};
            for (unsigned i = 0; i < 3 && expected.nOrdinal <= 4; ++i) {
                arguments[i] = expected.nOrdinal == 1 ? reinterpret_cast<uintptr_t>(&strings[i])
                                                      : reinterpret_cast<uintptr_t>(buffer[i]);
            }
            EXPECT_EQ(ArgumentBytesLeftByCall(reinterpret_cast<const void*>(pFunction), expected.nArguments,
                                              arguments),
                      4 * expected.nArguments);
        }
        CoUninitialize();
    });
#endif
}

}  // namespace
}  // namespace windows_test
