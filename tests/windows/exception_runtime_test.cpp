// The one exception runtime of the process, carried by kelvomfc.dll: an
// exception thrown there is caught in the host with the host's bookkeeping
// right, and the unwind tables of a library that has been unloaded are gone
// from it.
#include <gtest/gtest.h>

#include <exception>

#include "platform/mfc/afx.h"
#include "tests/windows/export_calls.h"
#include "tests/windows/fresh_thread.h"
#include "tests/windows/layer_allocation_failure.h"

namespace windows_test {
namespace {

// Notes how many exceptions were in flight while the unwinding destroyed it.
struct InFlightWitness {
    int* pnInFlight;
    ~InFlightWitness() { *pnInFlight = std::uncaught_exceptions(); }
};

TEST(ExceptionRuntimeTest, LayerExceptionIsCaughtInTheHostWithOneStateOfExceptions) {
    const CString str("ab");
    int nInFlightWhileUnwinding = -1;
    bool bCaught = false;
    try {
        InFlightWitness witness{&nInFlightWhileUnwinding};
        str.GetAt(2);  // throws inside kelvomfc.dll
    } catch (const CInvalidArgException& e) {
        bCaught = true;
        EXPECT_EQ(std::uncaught_exceptions(), 0);
        EXPECT_NE(std::current_exception(), nullptr);
    }
    EXPECT_TRUE(bCaught);
    EXPECT_EQ(nInFlightWhileUnwinding, 1);
    EXPECT_EQ(std::uncaught_exceptions(), 0);
    EXPECT_EQ(std::current_exception(), nullptr);
}

TEST(ExceptionRuntimeTest, LayerExceptionCanBeRethrownInTheHost) {
    const CString str("ab");
    bool bCaughtAgain = false;
    try {
        try {
            str.GetAt(-1);
        } catch (const std::invalid_argument&) {
            throw;
        }
    } catch (const CInvalidArgException&) {
        bCaughtAgain = true;
    }
    EXPECT_TRUE(bCaughtAgain);
    EXPECT_EQ(std::uncaught_exceptions(), 0);
}

// Kelvo.dll's unwind tables are used by an exception that passes through it,
// then the library goes; an exception afterwards must not look at them.
TEST(ExceptionRuntimeTest, UnloadedLibraryLeavesNoUnwindTablesBehind) {
    {
        LoadedLibrary library(L"Kelvo.dll");
        ASSERT_TRUE(library);
        const KelvoExports exports = FindKelvoExports(library);
        LayerAllocationFailure failure;
        bool bThrown = false;
        for (long n = 1; n < 10000 && !bThrown; ++n) {
            bool bDelivered = false;
            RunOnFreshThread([&] {
                char buffer[ExportOutputs::kBufferSize];
                LayerAllocationFailure::Arm(n);
                try {
                    exports.pGetMacID(buffer);
                } catch (const CMemoryException&) {
                    bThrown = true;
                }
                bDelivered = LayerAllocationFailure::Delivered();
                LayerAllocationFailure::Arm(0);
            });
            if (!bDelivered) break;
        }
        ASSERT_TRUE(bThrown) << "no exception passed through Kelvo.dll";
        ASSERT_TRUE(library.Free());
    }
    ASSERT_EQ(GetModuleHandleW(L"Kelvo.dll"), nullptr);

    bool bCaught = false;
    try {
        CString("x").GetAt(5);
    } catch (const CInvalidArgException&) {
        bCaught = true;
    }
    EXPECT_TRUE(bCaught);
}

}  // namespace
}  // namespace windows_test
