// Kelvo.dll's version resource, read back with the Windows version API and,
// for the exact spelling of its keys, from the resource's own layout.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "kelvo/version.h"
#include "tests/windows/binary_folder.h"

namespace windows_test {
namespace {

// Returns an empty block on failure, which the fixture's SetUp turns into a failed test.
std::vector<BYTE> ReadVersionInfo() {
    const std::wstring path = BinaryPath(L"Kelvo.dll");
    DWORD dwHandle = 0;
    const DWORD nSize = GetFileVersionInfoSizeW(path.c_str(), &dwHandle);
    if (nSize == 0) return {};
    std::vector<BYTE> block(nSize);
    if (!GetFileVersionInfoW(path.c_str(), 0, nSize, block.data())) return {};
    return block;
}

// One node of the version resource: its key, its value as text (for string
// values), and its children.
struct VersionNode {
    // For a binary value text stays empty; ParseNode only steps over its bytes.
    std::wstring key;
    std::wstring text;
    std::vector<VersionNode> children;
};

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
size_t AlignToFour(size_t n) { return (n + 3) & ~size_t{3}; }

// The layout of every node: length, value length, type, key (UTF-16, zero
// ended), padding to four bytes, the value, padding, the children.
VersionNode ParseNode(const BYTE* pBase, size_t nOffset, size_t nEnd) {
    VersionNode node;
    const auto* pWords = reinterpret_cast<const WORD*>(pBase + nOffset);
    const size_t nLength = pWords[0];
    const size_t nValueLength = pWords[1];
    const WORD wType = pWords[2];
    // Cut to the parent's end, so that the loop below starts no child beyond it.
    const size_t nNodeEnd = nOffset + nLength < nEnd ? nOffset + nLength : nEnd;
    // Skips the three 16-bit words just read.
    size_t nAt = nOffset + 6;
    const auto* pKey = reinterpret_cast<const WCHAR*>(pBase + nAt);
    node.key = pKey;
    // The root key VS_VERSION_INFO has 15 characters, so it ends at 6 + 32 = 38 and the value
    // starts at 40.
    nAt = AlignToFour(nAt + (node.key.size() + 1) * sizeof(WCHAR));
    // A binary value has its length in bytes instead: the root's 52 bytes of fixed information
    // move nAt from 40 to 92. A text node with value length 0 also takes the other branch and
    // moves nowhere.
    if (wType == 1 && nValueLength > 0) {  // text: the length counts characters
        node.text = reinterpret_cast<const WCHAR*>(pBase + nAt);
        nAt += nValueLength * sizeof(WCHAR);
    } else {
        nAt += nValueLength;
    }
    nAt = AlignToFour(nAt);
    // Six bytes must remain for a child's three header words.
    while (nAt + 6 <= nNodeEnd) {
        const WORD nChildLength = *reinterpret_cast<const WORD*>(pBase + nAt);
        // A length of zero would leave nAt where it is and repeat the loop forever.
        if (nChildLength == 0) break;
        node.children.push_back(ParseNode(pBase, nAt, nNodeEnd));
        nAt = AlignToFour(nAt + nChildLength);
    }
    return node;
}

class VersionResourceTest : public ::testing::Test {
protected:
    // The block is read while the fixture is constructed, so it is ready here. A fatal failure in
    // SetUp keeps the test body from running.
    void SetUp() override { ASSERT_FALSE(m_block.empty()) << "no version resource: " << GetLastError(); }

    std::wstring QueryText(const wchar_t* pszName) {
        // The block name is the language and the code page in hexadecimal: 0x0804 and 0x04B0,
        // which is 1200. The translation test checks the same pair as numbers.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\080404B0\\") + pszName;
        LPVOID pValue = nullptr;
        UINT nLength = 0;
        // A missing string yields a marker text, so the comparison in the test fails and prints
        // it.
        if (!VerQueryValueW(m_block.data(), path.c_str(), &pValue, &nLength) || pValue == nullptr) return L"<missing>";
        return static_cast<const WCHAR*>(pValue);
    }

    std::vector<BYTE> m_block = ReadVersionInfo();
};

TEST_F(VersionResourceTest, FixedPartHoldsVersionsFlagsOsAndType) {
    LPVOID pValue = nullptr;
    UINT nLength = 0;
    ASSERT_TRUE(VerQueryValueW(m_block.data(), L"\\", &pValue, &nLength));
    ASSERT_EQ(nLength, sizeof(VS_FIXEDFILEINFO));
    const auto* pInfo = static_cast<const VS_FIXEDFILEINFO*>(pValue);
    EXPECT_EQ(pInfo->dwSignature, 0xFEEF04BDu);
    // The project's version, which kelvo/version.h carries.
    EXPECT_EQ(pInfo->dwFileVersionMS, (DWORD{KELVO_VERSION_MAJOR} << 16) | KELVO_VERSION_MINOR);
    EXPECT_EQ(pInfo->dwFileVersionLS, (DWORD{KELVO_VERSION_PATCH} << 16) | KELVO_VERSION_TWEAK);
    EXPECT_EQ(pInfo->dwProductVersionMS, 0x00010000u);  // 1.0
    EXPECT_EQ(pInfo->dwProductVersionLS, 0x00000000u);  // .0.0
    EXPECT_EQ(pInfo->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(pInfo->dwFileFlags, 0u);
    EXPECT_EQ(pInfo->dwFileOS, 0x40004u);  // VOS_NT_WINDOWS32
    EXPECT_EQ(pInfo->dwFileType, 1u);  // VFT_APP, as the file says of itself
    EXPECT_EQ(pInfo->dwFileSubtype, 0u);
}

TEST_F(VersionResourceTest, StringsOfTheChineseUnicodeBlock) {
    EXPECT_EQ(QueryText(L"FileDescription"), L"Kelvo DLL");
    EXPECT_EQ(QueryText(L"InternalName"), L"Kelvo");
    EXPECT_EQ(QueryText(L"OriginalFilename"), L"Kelvo.DLL");
    EXPECT_EQ(QueryText(L"FileVersion"), L"" KELVO_PROJECT_VERSION);
    EXPECT_EQ(QueryText(L"ProductVersion"), L"1.0.0.0");
}

TEST_F(VersionResourceTest, TranslationNamesTheSameLanguageAndCodePage) {
    LPVOID pValue = nullptr;
    UINT nLength = 0;
    ASSERT_TRUE(VerQueryValueW(m_block.data(), L"\\VarFileInfo\\Translation", &pValue, &nLength));
    ASSERT_EQ(nLength, 4u);  // one language and code page pair
    const auto* pPair = static_cast<const WORD*>(pValue);
    EXPECT_EQ(pPair[0], 0x0804);
    EXPECT_EQ(pPair[1], 1200);
}

// The version API finds keys whatever their case; the layout shows how they
// are spelt, and that the block holds these five strings and no others.
TEST_F(VersionResourceTest, LayoutSpellsTheBlockAndKeysExactly) {
    const VersionNode root = ParseNode(m_block.data(), 0, m_block.size());
    EXPECT_EQ(root.key, L"VS_VERSION_INFO");
    std::map<std::wstring, const VersionNode*> sections;
    for (const VersionNode& child : root.children) sections[child.key] = &child;
    ASSERT_EQ(sections.size(), 2u);
    ASSERT_EQ(sections.count(L"StringFileInfo"), 1u);
    ASSERT_EQ(sections.count(L"VarFileInfo"), 1u);

    const VersionNode& strings = *sections[L"StringFileInfo"];
    ASSERT_EQ(strings.children.size(), 1u);
    const VersionNode& table = strings.children[0];
    EXPECT_EQ(table.key, L"080404B0");
    std::map<std::wstring, std::wstring> values;
    for (const VersionNode& value : table.children) values[value.key] = value.text;
    const std::map<std::wstring, std::wstring> expected = {
        {L"FileDescription", L"Kelvo DLL"}, {L"InternalName", L"Kelvo"},      {L"OriginalFilename", L"Kelvo.DLL"},
        {L"FileVersion", L"" KELVO_PROJECT_VERSION}, {L"ProductVersion", L"1.0.0.0"},
    };
    EXPECT_EQ(values, expected);

    const VersionNode& variables = *sections[L"VarFileInfo"];
    ASSERT_EQ(variables.children.size(), 1u);
    EXPECT_EQ(variables.children[0].key, L"Translation");
}

// lParam carries the address of the caller's vector, and returning TRUE keeps the enumeration
// going.
BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD wLanguage, LONG_PTR lParam) {
    reinterpret_cast<std::vector<WORD>*>(lParam)->push_back(wLanguage);
    return TRUE;
}

BOOL CALLBACK CollectType(HMODULE, LPWSTR pszType, LONG_PTR lParam) {
    // A numbered type arrives as a small integer in the pointer itself, so it is stored as a
    // number and never read as text.
    reinterpret_cast<std::vector<ULONG_PTR>*>(lParam)->push_back(reinterpret_cast<ULONG_PTR>(pszType));
    return TRUE;
}

// The one resource of the DLL, in language 2052 only.
TEST(VersionResourceFileTest, OnlyResourceIsTheVersionInChinesePrc) {
    // Mapped as data only, so the DLL's entry point does not run.
    HMODULE hFile = LoadLibraryExW(BinaryPath(L"Kelvo.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(hFile, nullptr);
    std::vector<ULONG_PTR> types;
    EnumResourceTypesW(hFile, &CollectType, reinterpret_cast<LONG_PTR>(&types));
    std::vector<WORD> languages;
    EnumResourceLanguagesW(hFile, MAKEINTRESOURCEW(16), MAKEINTRESOURCEW(1), &CollectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    // Both vectors hold plain numbers, so they stay usable after the module is released.
    FreeLibrary(hFile);

    EXPECT_EQ(types, std::vector<ULONG_PTR>{16});  // RT_VERSION
    EXPECT_EQ(languages, std::vector<WORD>{2052});
}

}  // namespace
}  // namespace windows_test
