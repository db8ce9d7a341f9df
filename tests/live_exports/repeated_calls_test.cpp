// Each export called many times in a row on the live provider gives the same
// answer every time and leaves no COM object or BSTR alive. Run under
// valgrind's memcheck too (README), which then sees every byte a call leaks
// and every read of memory a call never set.
#include <gtest/gtest.h>

#include "platform/com/wmi_provider.h"
#include "tests/live_exports/live_identity.h"

namespace kelvo_test {
namespace {

constexpr int kCallsOfEachExport = 100;

TEST(RepeatedCallsTest, HundredCallsOfEachExportGiveTheFirstAnswerAndLeaveNothing) {
    const LiveIdentity first = CallEveryExport();
    for (int nResult : first.results) ASSERT_EQ(nResult, 1) << Describe(first);
    // The three texts of GetHardwareIDA are those of GetHardwareID, and
    // GetHardwareIDAEx differs only in its MAC list, which GetMacID repeats.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(first.hardwareIdA[i], first.hardwareId[i]) << i;
    EXPECT_EQ(first.hardwareIdAEx[1], first.hardwareIdA[1]);
    EXPECT_EQ(first.hardwareIdAEx[2], first.hardwareIdA[2]);
    EXPECT_EQ(first.hardwareIdAEx[0], first.macList);

    for (int i = 1; i < kCallsOfEachExport; ++i) {
        const LiveIdentity again = CallEveryExport();
        ASSERT_EQ(again, first) << "call " << i << ":\n" << Describe(again) << "first:\n" << Describe(first);
    }
    EXPECT_EQ(kelvo_com::LiveObjectCount(), 0);
    EXPECT_EQ(kelvo_com::LiveStringCount(), 0);
}

}  // namespace
}  // namespace kelvo_test
