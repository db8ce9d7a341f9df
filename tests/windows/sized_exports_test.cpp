// The sized exports of Kelvo.dll against the system's WMI: the texts of the
// original exports, the size protocol, threads in every apartment; and the
// original exports refusing a null buffer before they touch anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/windows/fresh_thread.h"
#include "tests/windows/reference_fixture.h"

namespace windows_test {
namespace {

// Differs from the zero that ends a text, so even a lone terminator written into a buffer shows up
// in Untouched.
constexpr char kPattern = static_cast<char>(0xCD);

// Three pattern-filled buffers with their sizes.
struct SizedOutputs {
    std::vector<char> buffers[3];
    KELVO_SIZE sizes[3];

    // cbEach is only the size told to the export; the buffers hold 64 KiB whatever it is. A test
    // can therefore announce 0 bytes and still look at what was written.
    explicit SizedOutputs(KELVO_SIZE cbEach = 64 * 1024) {
        for (int i = 0; i < 3; ++i) {
            buffers[i].assign(64 * 1024, kPattern);
            sizes[i] = cbEach;
        }
    }
    char* Buffer(int i) { return buffers[i].data(); }
    // Reads up to the first zero byte, so it is meant for buffers that an export has filled and
    // terminated.
    std::string Text(int i) const { return std::string(buffers[i].data()); }
    bool Untouched() const {
        for (const auto& buffer : buffers) {
            for (char ch : buffer) {
                if (ch != kPattern) return false;
            }
        }
        return true;
    }
};

class WindowsSizedExportsTest : public ReferenceFixture {
protected:
    // All three sized exports, with the texts each should give.
    void CheckEverySizedExport() const {
        const ReferenceIdentity& reference = Reference();
        SizedOutputs a;
        // A failed ASSERT leaves only this method, so the calling test still goes on to its
        // CoUninitialize calls.
        ASSERT_EQ(m_exports.pGetHardwareIDABuf(a.Buffer(0), &a.sizes[0], a.Buffer(1), &a.sizes[1], a.Buffer(2),
                                               &a.sizes[2]),
                  KELVO_OK);
        EXPECT_EQ(a.Text(0), reference.FirstMac());
        EXPECT_EQ(a.Text(1), reference.ProcessorBase64());
        EXPECT_EQ(a.Text(2), reference.DiskBase64());
        // On success the size comes back as the length without the terminator, unlike the size
        // reported for a buffer that is too small, which includes it.
        EXPECT_EQ(a.sizes[2], reference.DiskBase64().size());

        SizedOutputs ex;
        ASSERT_EQ(m_exports.pGetHardwareIDAExBuf(ex.Buffer(0), &ex.sizes[0], ex.Buffer(1), &ex.sizes[1], ex.Buffer(2),
                                                 &ex.sizes[2]),
                  KELVO_OK);
        // The Ex export gives all qualifying addresses in one text, where the plain one gives just
        // the first.
        EXPECT_EQ(ex.Text(0), reference.MacList());
        EXPECT_EQ(ex.Text(1), reference.ProcessorBase64());
        EXPECT_EQ(ex.Text(2), reference.DiskBase64());

        SizedOutputs list;
        ASSERT_EQ(m_exports.pGetMacIDBuf(list.Buffer(0), &list.sizes[0]), KELVO_OK);
        EXPECT_EQ(list.Text(0), reference.MacList());
        EXPECT_EQ(list.sizes[0], reference.MacList().size());
    }

};

TEST_F(WindowsSizedExportsTest, AMultithreadedApartmentIsServedAndKept) {
    RunOnFreshThread([&] {
        // S_OK, and not S_FALSE, requires that COM was not yet initialised on this thread.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        CheckEverySizedExport();
        // Still the multithreaded apartment, initialised once.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        // Both CoInitializeEx calls succeeded, S_FALSE included, so each needs its own
        // CoUninitialize.
        CoUninitialize();
        CoUninitialize();
    });
}

TEST_F(WindowsSizedExportsTest, ASingleThreadedApartmentAndAThreadWithoutComAreServedAsByTheOriginals) {
    RunOnFreshThread([&] {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        CheckEverySizedExport();
        // The refusal shows that the thread is still single-threaded. A failed call must not be
        // balanced, so one CoUninitialize is enough.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
    });
    RunOnFreshThread([&] {
        CheckEverySizedExport();
        // S_FALSE here would mean that an export had left its own initialisation behind.
        EXPECT_EQ(CoInitialize(nullptr), S_OK) << "the thread is left without COM";
        CoUninitialize();
    });
}

TEST_F(WindowsSizedExportsTest, NullBuffersWithSizesZeroAskForTheSizes) {
    KELVO_SIZE sizes[3] = {0, 0, 0};
    ASSERT_EQ(m_exports.pGetHardwareIDAExBuf(nullptr, &sizes[0], nullptr, &sizes[1], nullptr, &sizes[2]),
              KELVO_E_BUFFER_TOO_SMALL);
    // The size asked for includes the terminating zero.
    EXPECT_EQ(sizes[0], Reference().MacList().size() + 1);
    EXPECT_EQ(sizes[1], Reference().ProcessorBase64().size() + 1);
    EXPECT_EQ(sizes[2], Reference().DiskBase64().size() + 1);

    SizedOutputs outputs(0);
    // The first two sizes fit exactly and the third is one byte short: a disk text of 40
    // characters needs 41 bytes and is offered 40.
    for (int i = 0; i < 3; ++i) outputs.sizes[i] = sizes[i] - (i == 2 ? 1 : 0);
    EXPECT_EQ(m_exports.pGetHardwareIDAExBuf(outputs.Buffer(0), &outputs.sizes[0], outputs.Buffer(1),
                                             &outputs.sizes[1], outputs.Buffer(2), &outputs.sizes[2]),
              KELVO_E_BUFFER_TOO_SMALL);
    EXPECT_TRUE(outputs.Untouched()) << "one text does not fit: no buffer is written";
}

TEST_F(WindowsSizedExportsTest, TheOriginalsRefuseANullBufferBeforeWritingAny) {
    SizedOutputs outputs;
    // The null comes last in this call and first in the next, so a write made before all the
    // pointers are checked would break the pattern.
    EXPECT_EQ(m_exports.pGetHardwareIDA(outputs.Buffer(0), outputs.Buffer(1), nullptr), 0);
    EXPECT_EQ(m_exports.pGetHardwareIDAEx(nullptr, outputs.Buffer(1), outputs.Buffer(2)), 0);
    EXPECT_EQ(m_exports.pGetMacID(nullptr), 0);
    EXPECT_TRUE(outputs.Untouched());
}

}  // namespace
}  // namespace windows_test
