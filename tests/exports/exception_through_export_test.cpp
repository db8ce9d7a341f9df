// Memory running out inside an export: the exception reaches the caller, and
// the call still closes its connection and leaves COM on the thread as it
// was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exports/kelvo.h"
#include "tests/harness/failing_allocations.h"
#include "tests/exports/machine_script.h"

namespace {

using kelvo_test::ScopedAllocationCountingPause;
using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;

// The scripted provider's own record keeping must not take the failures
// meant for the code under test.
class UncountedProvider : public kelvo_com::WmiProvider {
public:
    explicit UncountedProvider(ScriptedProvider& inner) : m_inner(inner) {}
    HRESULT QueryClass(const std::string& className, std::vector<kelvo_com::WmiObjectData>* objects) override {
        ScopedAllocationCountingPause pause;
        return m_inner.QueryClass(className, objects);
    }
    HRESULT OnCall(const kelvo_com::PlatformCall& call) override {
        ScopedAllocationCountingPause pause;
        return m_inner.OnCall(call);
    }
    void OnReference(const kelvo_com::ReferenceEvent& event) override {
        ScopedAllocationCountingPause pause;
        m_inner.OnReference(event);
    }

private:
    ScriptedProvider& m_inner;
};

// A machine with two adapters, a processor and a disk, behind a provider
// whose record keeping takes none of the failures.
class ExceptionThroughExportTest : public ::testing::Test {
protected:
    ExceptionThroughExportTest() : nStringsBefore(kelvo_com::LiveStringCount()), uncounted(provider) {
        kelvo_test::AddAdapters(provider, {{"02:FC:00:00:00:0A"}, {"02:FC:00:00:00:0B"}});
        kelvo_test::AddProcessors(provider, {"BFEBFBFF000906E9"});
        kelvo_test::AddDisks(provider, {"SCSI\\DISK&VEN_ATA&PROD_SAMSUNG_SSD\\4&2A1B3C&0&000000"});
    }

    // The reference record itself can lose an event to a failed allocation,
    // so the census is what tells that nothing is held.
    void TearDown() override {
        EXPECT_EQ(0, kelvo_com::LiveObjectCount());
        EXPECT_EQ(nStringsBefore, kelvo_com::LiveStringCount());
    }

    const long nStringsBefore;
    ScriptedProvider provider;
    UncountedProvider uncounted;
    ScopedProviderInstall install{uncounted};
};

struct Export {
    const char* name;
    std::function<BOOL()> call;
};

// Each allocation of each export fails in turn. One in the string class
// passes to the caller as an exception (every module here shares the
// system's one C++ runtime); one in the platform comes back as an error code
// the library handles. Either way the call leaves nothing held, COM on the
// thread uninitialised and the caller's buffers and strings unwritten.
TEST_F(ExceptionThroughExportTest, EveryFailedAllocationLeavesCOMAsItWas) {
    constexpr char kFill = 'Z';
    std::vector<char> mac(512, kFill), processor(512, kFill), disk(512, kFill);
    CString strMac, strProcessor, strDisk;
    const auto untouched = [&] {
        for (const std::vector<char>* buffer : {&mac, &processor, &disk}) {
            if (*buffer != std::vector<char>(512, kFill)) return false;
        }
        return strMac == "mac" && strProcessor == "processor" && strDisk == "disk";
    };
    const Export exports[] = {
        {"GetMacID", [&] { return GetMacID(mac.data()); }},
        {"GetHardwareIDA", [&] { return GetHardwareIDA(mac.data(), processor.data(), disk.data()); }},
        {"GetHardwareIDAEx", [&] { return GetHardwareIDAEx(mac.data(), processor.data(), disk.data()); }},
        {"GetHardwareID", [&] { return GetHardwareID(strMac, strProcessor, strDisk); }},
    };
    for (const Export& e : exports) {
        int nThrown = 0;
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::string(e.name) + ", allocation " + std::to_string(n));
            bool bThrew = false;
            BOOL result = FALSE;
            strMac = "mac";
            strProcessor = "processor";
            strDisk = "disk";
            for (std::vector<char>* buffer : {&mac, &processor, &disk}) buffer->assign(512, kFill);
            {
                kelvo_test::ScopedAllocationFailure failure(n);
                try {
                    result = e.call();
                } catch (const std::bad_alloc&) {
                    bThrew = true;
                }
            }
            EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
            EXPECT_EQ(0, kelvo_com::LiveObjectCount()) << provider.JournalText();
            if (bThrew) {
                EXPECT_TRUE(untouched()) << "an export that throws writes nothing";
                ++nThrown;
                continue;
            }
            if (!kelvo_test::AllocationFailureDelivered()) {
                // Past the last allocation the call runs to its end.
                EXPECT_EQ(1, result);
                break;
            }
        }
        EXPECT_GT(nThrown, 0) << e.name << ": no allocation failure reached the caller";
    }
}

// The sized exports catch what the original ones let through: every
// allocation failing in turn gives KELVO_E_OUT_OF_MEMORY with no buffer
// written and the sizes as they were, or, where the failure was absorbed
// without loss, KELVO_OK with the very texts of a call that had all its
// memory; never an exception, and always with nothing held and COM on the
// thread as it was.
constexpr char kFill = static_cast<char>(0xA5);
constexpr KELVO_SIZE kSize = 512;

TEST_F(ExceptionThroughExportTest, SizedExportsReportEveryFailedAllocation) {
    struct Outputs {
        std::vector<char> buffers[3] = {std::vector<char>(kSize, kFill), std::vector<char>(kSize, kFill),
                                        std::vector<char>(kSize, kFill)};
        KELVO_SIZE sizes[3] = {kSize, kSize, kSize};
        bool operator==(const Outputs& other) const {
            for (int i = 0; i < 3; ++i) {
                if (buffers[i] != other.buffers[i] || sizes[i] != other.sizes[i]) return false;
            }
            return true;
        }
    };
    struct SizedExport {
        const char* name;
        std::function<int(Outputs&)> call;
    };
    const SizedExport exports[] = {
        {"GetMacIDBuf", [](Outputs& o) { return GetMacIDBuf(o.buffers[0].data(), &o.sizes[0]); }},
        {"GetHardwareIDABuf",
         [](Outputs& o) {
             return GetHardwareIDABuf(o.buffers[0].data(), &o.sizes[0], o.buffers[1].data(), &o.sizes[1],
                                      o.buffers[2].data(), &o.sizes[2]);
         }},
        {"GetHardwareIDAExBuf",
         [](Outputs& o) {
             return GetHardwareIDAExBuf(o.buffers[0].data(), &o.sizes[0], o.buffers[1].data(), &o.sizes[1],
                                        o.buffers[2].data(), &o.sizes[2]);
         }},
    };
    for (const SizedExport& e : exports) {
        Outputs complete;
        ASSERT_EQ(KELVO_OK, e.call(complete)) << e.name;
        int nReported = 0;
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::string(e.name) + ", allocation " + std::to_string(n));
            Outputs outputs;
            int result = -1;
            bool bThrew = false;
            {
                kelvo_test::ScopedAllocationFailure failure(n);
                try {
                    result = e.call(outputs);
                } catch (...) {
                    bThrew = true;
                }
            }
            ASSERT_FALSE(bThrew) << "an exception left a C function";
            EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
            EXPECT_EQ(0, kelvo_com::LiveObjectCount()) << provider.JournalText();
            if (result == KELVO_OK) {
                EXPECT_TRUE(outputs == complete) << "a call that reports success gives the whole texts";
            } else {
                EXPECT_EQ(KELVO_E_OUT_OF_MEMORY, result);
                EXPECT_TRUE(outputs == Outputs()) << "no buffer written, the sizes as they were";
                ++nReported;
            }
            if (!kelvo_test::AllocationFailureDelivered()) {
                EXPECT_EQ(KELVO_OK, result) << "past the last allocation the call runs to its end";
                break;
            }
        }
        EXPECT_GT(nReported, 0) << e.name;
    }
}

// An exception of another kind than memory, thrown from wherever the
// library allocates (as a fault of its own would throw one), stays inside
// the library whatever kind of export it meets: a sized one gives
// KELVO_E_INTERNAL with nothing written, an original one 0 with nothing
// written; neither gives success for a call that broke off, and COM on the
// thread is left as it was.
TEST_F(ExceptionThroughExportTest, AnExceptionOfAnotherKindIsANamedFailure) {
    kelvo_test::AddFirmware(provider, "LENOVO", "ThinkPad");
    provider.DeclareClass("Win32_ComputerSystemProduct");
    provider.SetRegistryValue("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography", "MachineGuid",
                              u"3d1219c7c4c5404aaa1f6d2a48adfda4");
    static const char kKey[] = "an application's key of some length";
    struct Buffers {
        std::vector<char> texts[3] = {std::vector<char>(kSize, kFill), std::vector<char>(kSize, kFill),
                                      std::vector<char>(kSize, kFill)};
        KELVO_SIZE sizes[3] = {kSize, kSize, kSize};
        unsigned flags = 0xA5A5A5A5u;
        bool Untouched() const {
            for (const std::vector<char>& text : texts) {
                if (text != std::vector<char>(kSize, kFill)) return false;
            }
            return flags == 0xA5A5A5A5u;
        }
    };
    struct Kind {
        const char* name;
        bool sized;
        std::function<int(Buffers&)> call;
    };
    const Kind kinds[] = {
        {"an original (GetHardwareIDAEx)", false,
         [](Buffers& b) { return GetHardwareIDAEx(b.texts[0].data(), b.texts[1].data(), b.texts[2].data()); }},
        {"a sized one (GetHardwareIDAExBuf)", true,
         [](Buffers& b) {
             return GetHardwareIDAExBuf(b.texts[0].data(), &b.sizes[0], b.texts[1].data(), &b.sizes[1],
                                        b.texts[2].data(), &b.sizes[2]);
         }},
        {"the machine kind", true,
         [](Buffers& b) {
             return KelvoGetMachineKind(b.texts[0].data(), &b.sizes[0], b.texts[1].data(), &b.sizes[1], &b.flags);
         }},
        {"the fingerprint", true,
         [](Buffers& b) { return KelvoGetFingerprint(kKey, sizeof kKey - 1, b.texts[0].data(), &b.sizes[0]); }},
    };
    int nInternal = 0;  // sized calls that gave KELVO_E_INTERNAL
    for (const Kind& kind : kinds) {
        Buffers whole;
        ASSERT_EQ(kind.sized ? KELVO_OK : 1, kind.call(whole)) << kind.name;
        int nFailed = 0;
        for (long n = 1;; ++n) {
            SCOPED_TRACE(std::string(kind.name) + ", allocation " + std::to_string(n));
            Buffers buffers;
            int result = -1;
            bool bThrewMemory = false;
            bool bThrewOther = false;
            {
                kelvo_test::ScopedAllocationFailure failure(n, kelvo_test::AllocationFailure::OtherException);
                try {
                    result = kind.call(buffers);
                } catch (const std::bad_alloc&) {
                    bThrewMemory = true;
                } catch (...) {
                    bThrewOther = true;
                }
            }
            const bool delivered = kelvo_test::AllocationFailureDelivered();
            ASSERT_FALSE(bThrewOther) << "an exception of another kind left the library";
            // The string class allocates without exceptions, so to it any
            // failure is memory: an original then passes its documented
            // CMemoryException on (Linux), with nothing written.
            ASSERT_FALSE(bThrewMemory && kind.sized) << "an exception left a sized export";
            if (bThrewMemory) {
                EXPECT_TRUE(buffers.Untouched()) << "nothing written";
                continue;
            }
            EXPECT_EQ(0, kelvo_com::CurrentApartment().initCount);
            EXPECT_EQ(0, kelvo_com::LiveObjectCount()) << provider.JournalText();
            if (!delivered) {
                EXPECT_EQ(kind.sized ? KELVO_OK : 1, result) << "past the last allocation the call runs to its end";
                break;
            }
            // A failure the platform's stand-in met is its error code, which
            // the call reports as a connection or query that failed (an
            // original leaves that text empty); one the string class met is
            // memory; one in the library's own code is the edge's.
            if (kind.sized) {
                if (result == KELVO_OK) {
                    EXPECT_TRUE(buffers.texts[0] == whole.texts[0] && buffers.texts[1] == whole.texts[1] &&
                                buffers.texts[2] == whole.texts[2])
                        << "a call that reports success gives the whole texts";
                } else {
                    EXPECT_TRUE(buffers.Untouched()) << "nothing written, result " << result;
                }
                if (result != KELVO_OK) ++nFailed;
                if (result == KELVO_E_INTERNAL) ++nInternal;
            } else {
                ASSERT_TRUE(result == 0 || result == 1) << result;
                if (result == 0) {
                    EXPECT_TRUE(buffers.Untouched()) << "nothing written";
                    ++nFailed;
                }
            }
        }
        EXPECT_GT(nFailed, 0) << kind.name << ": no failure was delivered";
    }
    EXPECT_GT(nInternal, 0) << "no exception of another kind reached the edge";
}

}  // namespace
