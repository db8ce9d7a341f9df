// COM on the calling thread: a thread in the multithreaded apartment gets 0
// and nothing written; a thread with a single-threaded apartment keeps it,
// initialised exactly as often as before; a fresh thread is left without COM.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/windows/fresh_thread.h"
#include "tests/windows/kelvo_exports.h"

namespace windows_test {
namespace {

constexpr size_t kBufferSize = 4096;
constexpr unsigned char kPattern = 0xA5;

struct Buffers {
    char bytes[3][kBufferSize];
    Buffers() { std::memset(bytes, kPattern, sizeof bytes); }
    bool Untouched() const {
        for (const auto& buffer : bytes) {
            for (char ch : buffer) {
                if (static_cast<unsigned char>(ch) != kPattern) return false;
            }
        }
        return true;
    }
};

// One call of each export, by name.
struct ExportCall {
    const char* pszName;
    std::function<BOOL(const KelvoExports&, Buffers&, CString*)> call;
};

// Names the case in gtest's messages.
void PrintTo(const ExportCall& call, std::ostream* pOut) { *pOut << call.pszName; }

const ExportCall kCalls[] = {
    {"GetHardwareID", [](const KelvoExports& e, Buffers&, CString* s) { return e.pGetHardwareID(s[0], s[1], s[2]); }},
    {"GetHardwareIDA",
     [](const KelvoExports& e, Buffers& b, CString*) {
         return e.pGetHardwareIDA(b.bytes[0], b.bytes[1], b.bytes[2]);
     }},
    {"GetHardwareIDAEx",
     [](const KelvoExports& e, Buffers& b, CString*) {
         return e.pGetHardwareIDAEx(b.bytes[0], b.bytes[1], b.bytes[2]);
     }},
    {"GetMacID", [](const KelvoExports& e, Buffers& b, CString*) { return e.pGetMacID(b.bytes[0]); }},
};

class ApartmentTest : public ::testing::TestWithParam<ExportCall> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_library);
        m_exports = FindKelvoExports(m_library);
        ASSERT_TRUE(m_exports.IsComplete());
    }

    LoadedLibrary m_library{L"Kelvo.dll"};
    KelvoExports m_exports;
};

TEST_P(ApartmentTest, MultithreadedApartmentGetsZeroAndNothingWritten) {
    RunOnFreshThread([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        Buffers buffers;
        CString strings[3] = {CString("mac"), CString("processor"), CString("disk")};
        EXPECT_EQ(GetParam().call(m_exports, buffers, strings), 0);
        EXPECT_TRUE(buffers.Untouched());
        EXPECT_EQ(std::string(strings[0]), "mac");
        EXPECT_EQ(std::string(strings[1]), "processor");
        EXPECT_EQ(std::string(strings[2]), "disk");
        // Still the multithreaded apartment, initialised once.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        CoUninitialize();
        CoUninitialize();
    });
}

TEST_P(ApartmentTest, SingleThreadedApartmentIsKeptAsItWas) {
    RunOnFreshThread([&] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        Buffers buffers;
        CString strings[3];
        EXPECT_EQ(GetParam().call(m_exports, buffers, strings), 1);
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
        Buffers buffers;
        CString strings[3];
        EXPECT_EQ(GetParam().call(m_exports, buffers, strings), 1);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    });
}

INSTANTIATE_TEST_SUITE_P(EveryExport, ApartmentTest, ::testing::ValuesIn(kCalls),
                         [](const ::testing::TestParamInfo<ExportCall>& info) { return info.param.pszName; });

}  // namespace
}  // namespace windows_test
