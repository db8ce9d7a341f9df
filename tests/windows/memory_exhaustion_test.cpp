// Memory running out inside the MFC-style layer during a call of one of the
// four original exports. No exception may leave Kelvo.dll for the host (it
// could not unwind into the host's frames), so every failure ends the call
// with 0, no buffer written and the caller's strings as they were, and COM on
// the thread as it was. Every allocation of the layer during a call is made
// to fail in turn.
#include <gtest/gtest.h>

#include "tests/windows/export_calls.h"
#include "tests/windows/fresh_thread.h"
#include "tests/windows/layer_allocation_failure.h"

namespace windows_test {
namespace {

class MemoryExhaustionTest : public EveryExportTest {};

TEST_P(MemoryExhaustionTest, EveryFailedAllocationGivesZeroWithNothingWrittenAndComAsItWas) {
    LayerAllocationFailure failure;

    int nRefused = 0;
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 10000) << "the call never got through";
        BOOL bResult = FALSE;
        bool bThrown = false;
        bool bComLeftAlone = false;
        bool bUntouched = false;
        bool bDelivered = false;
        RunOnFreshThread([&] {
            ExportOutputs outputs;
            LayerAllocationFailure::Arm(n);
            try {
                bResult = CallExport(outputs);
            } catch (...) {
                bThrown = true;
            }
            bDelivered = LayerAllocationFailure::Delivered();
            LayerAllocationFailure::Arm(0);
            bUntouched = outputs.Untouched();
            bComLeftAlone = CoInitialize(nullptr) == S_OK;
            CoUninitialize();
        });
        SCOPED_TRACE(n);
        EXPECT_FALSE(bThrown);
        EXPECT_TRUE(bComLeftAlone);
        if (!bDelivered) {
            // Past the last allocation: the call went through.
            EXPECT_TRUE(bResult);
            break;
        }
        EXPECT_FALSE(bResult);
        EXPECT_TRUE(bUntouched);
        ++nRefused;
    }
    EXPECT_GT(nRefused, 0) << "no allocation of the layer was made to fail";
}

INSTANTIATE_TEST_SUITE_P(EveryExport, MemoryExhaustionTest, ::testing::ValuesIn(kEveryExportCall),
                         ExportCallName);

}  // namespace
}  // namespace windows_test
