// Memory running out inside the MFC-style layer during a call: the layer's
// CMemoryException is thrown in kelvomfc.dll, passes through Kelvo.dll's
// export and reaches the host, which catches it, with no buffer written
// (GetHardwareID's strings may hold what the queries put there before); or
// the connection refuses, and the export returns 0 having written nothing.
// Either way COM on the thread is as it was. Every allocation of the layer during a call
// is made to fail in turn, by pointing kelvomfc.dll's import of malloc at a
// function that fails the chosen call on the calling thread.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/windows/export_calls.h"
#include "tests/windows/fresh_thread.h"
#include "tests/windows/import_patch.h"

namespace windows_test {
namespace {

typedef void*(__cdecl* MallocFunction)(size_t);

MallocFunction g_pRealMalloc = nullptr;
DWORD g_dwFailingThread = 0;
long g_nCalls = 0;
long g_nFailAt = 0;
bool g_bDelivered = false;

void* __cdecl FailingMalloc(size_t nSize) {
    if (GetCurrentThreadId() == g_dwFailingThread && ++g_nCalls == g_nFailAt) {
        g_bDelivered = true;
        return nullptr;
    }
    return g_pRealMalloc(nSize);
}

enum class Outcome { Completed, Refused, Thrown };

class MemoryExhaustionTest : public ::testing::TestWithParam<ExportCall> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_library);
        m_exports = FindKelvoExports(m_library);
        ASSERT_TRUE(m_exports.IsComplete());
    }

    LoadedLibrary m_library{L"Kelvo.dll"};
    KelvoExports m_exports;
};

TEST_P(MemoryExhaustionTest, EveryFailedAllocationReachesTheHostOrRefusesWithComAsItWas) {
    ImportPatch patch(GetModuleHandleW(L"kelvomfc.dll"), "msvcrt.dll", "malloc",
                      reinterpret_cast<void*>(&FailingMalloc));
    g_pRealMalloc = reinterpret_cast<MallocFunction>(patch.Original());

    int nThrown = 0;
    for (long n = 1;; ++n) {
        ASSERT_LT(n, 10000) << "the call never got through";
        Outcome outcome = Outcome::Completed;
        bool bComLeftAlone = false;
        bool bUntouched = false;
        bool bBuffersUntouched = false;
        RunOnFreshThread([&] {
            ExportOutputs outputs;
            g_nCalls = 0;
            g_nFailAt = n;
            g_bDelivered = false;
            g_dwFailingThread = GetCurrentThreadId();
            try {
                outcome = GetParam().call(m_exports, outputs) ? Outcome::Completed : Outcome::Refused;
            } catch (const CMemoryException&) {
                outcome = Outcome::Thrown;
            }
            g_dwFailingThread = 0;
            bUntouched = outputs.Untouched();
            bBuffersUntouched = outputs.BuffersUntouched();
            bComLeftAlone = CoInitialize(nullptr) == S_OK;
            CoUninitialize();
        });
        SCOPED_TRACE(n);
        EXPECT_TRUE(bComLeftAlone);
        if (!g_bDelivered) {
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
