// KelvoVersion and KelvoResultText as a host finds them in Kelvo.dll: the
// project's version, and the texts of the Linux library.
#include <gtest/gtest.h>

#include "tests/windows/kelvo_exports.h"

namespace windows_test {
namespace {

TEST(WindowsLibraryTextsTest, VersionAndResultTextsThroughTheExportTable) {
    LoadedLibrary library(L"Kelvo.dll");
    ASSERT_TRUE(library) << GetLastError();
    const KelvoExports exports = FindKelvoExports(library);
    ASSERT_TRUE(exports.IsComplete());
    EXPECT_STREQ(exports.pKelvoVersion(), KELVO_PROJECT_VERSION);
    EXPECT_STREQ(exports.pKelvoVersion(), KELVO_VERSION_STRING);
    EXPECT_STREQ(exports.pKelvoResultText(KELVO_OK), "the texts were written");
    EXPECT_STREQ(exports.pKelvoResultText(KELVO_E_QUERY_FAILED), "the machine could not be read");
    EXPECT_STREQ(exports.pKelvoResultText(-1), "unknown result");
}

}  // namespace
}  // namespace windows_test
