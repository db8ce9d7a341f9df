// Memory running out inside the MFC-style layer during a call: the layer's
// CMemoryException is thrown in kelvomfc.dll, passes through Kelvo.dll's
// export and reaches the host, which catches it, with no buffer written
// (GetHardwareID's strings may hold what the queries put there before); or
// the connection refuses, and the export returns 0 having written nothing.
// Either way COM on the thread is as it was. Every allocation of the layer
// during a call is made to fail in turn.
#include <gtest/gtest.h>

#include "tests/windows/export_calls.h"
#include "tests/windows/fresh_thread.h"
#include "tests/windows/layer_allocation_failure.h"

namespace windows_test {
namespace {

enum class Outcome { Completed, Refused, Thrown };

class MemoryExhaustionTest : public EveryExportTest {};

TEST_P(MemoryExhaustionTest, EveryFailedAllocationReachesTheHostOrRefusesWithComAsItWas) {
    LayerAllocationFailure failure;

    int nThrown = 0;
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 10000) << "the call never got through";
        Outcome outcome = Outcome::Completed;
        bool bComLeftAlone = false;
        bool bUntouched = false;
        bool bBuffersUntouched = false;
        bool bDelivered = false;
        RunOnFreshThread([&] {
            ExportOutputs outputs;
            LayerAllocationFailure::Arm(n);
            try {
                outcome = CallExport(outputs) ? Outcome::Completed : Outcome::Refused;
            } catch (const CMemoryException&) {
                outcome = Outcome::Thrown;
            }
            bDelivered = LayerAllocationFailure::Delivered();
            LayerAllocationFailure::Arm(0);
            bUntouched = outputs.Untouched();
            bBuffersUntouched = outputs.BuffersUntouched();
            bComLeftAlone = CoInitialize(nullptr) == S_OK;
            CoUninitialize();
        });
        SCOPED_TRACE(n);
        EXPECT_TRUE(bComLeftAlone);
        if (!bDelivered) {
            // Past the last allocation: the call went through.
            EXPECT_EQ(outcome, Outcome::Completed);
            break;
        }
        EXPECT_NE(outcome, Outcome::Completed);
        EXPECT_TRUE(bBuffersUntouched);
        if (outcome == Outcome::Refused) {
            EXPECT_TRUE(bUntouched);
        }
        if (outcome == Outcome::Thrown) ++nThrown;
    }
    EXPECT_GT(nThrown, 0) << "no failure reached the host as an exception";
}

INSTANTIATE_TEST_SUITE_P(EveryExport, MemoryExhaustionTest, ::testing::ValuesIn(kEveryExportCall),
                         ExportCallName);

}  // namespace
}  // namespace windows_test
