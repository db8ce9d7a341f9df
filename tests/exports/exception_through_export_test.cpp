// Memory running out inside an export: the exception reaches the caller, and
// the call still closes its connection and leaves COM on the thread as it
// was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exports/kelvo.h"
#include "tests/common/failing_allocations.h"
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

struct Export {
    const char* name;
    std::function<BOOL()> call;
};

// Each allocation of each export fails in turn. One in the string class
// passes to the caller as an exception; one in the platform comes back as an
// error code the library handles. Either way the call leaves nothing held and
// COM on the thread uninitialised.
TEST(ExceptionThroughExportTest, EveryFailedAllocationLeavesCOMAsItWas) {
    ScriptedProvider provider;
    kelvo_test::AddAdapters(provider, {{"02:FC:00:00:00:0A"}, {"02:FC:00:00:00:0B"}});
    kelvo_test::AddProcessors(provider, {"BFEBFBFF000906E9"});
    kelvo_test::AddDisks(provider, {"SCSI\\DISK&VEN_ATA&PROD_SAMSUNG_SSD\\4&2A1B3C&0&000000"});
    const long nStringsBefore = kelvo_com::LiveStringCount();
    UncountedProvider uncounted(provider);
    ScopedProviderInstall install(uncounted);

    std::vector<char> mac(512), processor(512), disk(512);
    CString strMac, strProcessor, strDisk;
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
    // The reference record itself can lose an event to a failed allocation,
    // so the census is what tells that nothing is held.
    EXPECT_EQ(0, kelvo_com::LiveObjectCount());
    EXPECT_EQ(nStringsBefore, kelvo_com::LiveStringCount());
}

}  // namespace
