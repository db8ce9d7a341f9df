// COM on the calling thread: a thread in the multithreaded apartment gets 0
// and nothing written; a thread with a single-threaded apartment keeps it,
// initialised exactly as often as before; a fresh thread is left without COM.
#include <gtest/gtest.h>

#include "tests/windows/export_calls.h"
#include "tests/windows/fresh_thread.h"

namespace windows_test {
namespace {

class ApartmentTest : public EveryExportTest {};

TEST_P(ApartmentTest, MultithreadedApartmentGetsZeroAndNothingWritten) {
    RunOnFreshThread([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ExportOutputs outputs;
        EXPECT_EQ(CallExport(outputs), 0);
        EXPECT_TRUE(outputs.Untouched());
        // Still the multithreaded apartment, initialised once.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
    });
}

TEST_P(ApartmentTest, SingleThreadedApartmentIsKeptAsItWas) {
    RunOnFreshThread([&] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        ExportOutputs outputs;
        EXPECT_EQ(CallExport(outputs), 1);
        // Still a single-threaded apartment: joining the multithreaded one
        // is refused...
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        // ...and it goes away with the one uninitialisation the thread owes.
        CoUninitialize();
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    });
}

TEST_P(ApartmentTest, FreshThreadIsLeftWithoutCom) {
    RunOnFreshThread([&] {
        ExportOutputs outputs;
        EXPECT_EQ(CallExport(outputs), 1);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    });
}

INSTANTIATE_TEST_SUITE_P(EveryExport, ApartmentTest, ::testing::ValuesIn(kEveryExportCall), ExportCallName);

}  // namespace
}  // namespace windows_test
