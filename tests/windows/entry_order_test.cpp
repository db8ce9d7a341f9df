// The order of the module entry's pieces, observed on the entry probe (the
// same entry objects as Kelvo.dll, with recorders around DllMain and
// RawDllMain, and a static object standing for the runtime's own start and
// end).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/windows/entry_probe.h"
#include "tests/windows/entry_recorder.h"
#include "tests/windows/fresh_thread.h"
#include "tests/windows/loaded_library.h"

namespace windows_test {
namespace {

const wchar_t kProbe[] = L"kelvo_entry_probe.dll";

std::string TakeRecord() {
    char record[8192];
    EntryRecorderTake(record, sizeof record);
    return record;
}

CRuntimeClass g_hostClass = {"CHostClass", nullptr};
COleObjectFactory g_hostFactory = {&g_hostClass, nullptr};

class EntryOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetModuleHandleW(kProbe), nullptr);
        m_saved = *AfxGetModuleState();
        AfxGetModuleState()->m_classList.m_pHead = &g_hostClass;
        AfxGetModuleState()->m_factoryList.m_pHead = &g_hostFactory;
        EntryRecorderSetFailRegistration(FALSE);
        EntryRecorderSetFailRuntimeStart(FALSE);
        TakeRecord();
    }
    void TearDown() override {
        EntryRecorderSetFailRegistration(FALSE);
        EntryRecorderSetFailRuntimeStart(FALSE);
        *AfxGetModuleState() = m_saved;
    }

    AFX_MODULE_STATE m_saved;
};

TEST_F(EntryOrderTest, ProcessAttachRunsRawDllMainThenTheRuntimeThenDllMain) {
    LoadedLibrary probe(kProbe);
    ASSERT_TRUE(probe) << GetLastError();
    EXPECT_EQ(TakeRecord(),
              "RawDllMain 1 TRUE\n"
              "static init\n"
              "DllMain 1 TRUE\n");

    // What the static initialiser registered in between is the library's;
    // the host has its list back.
    const auto pModule = probe.FindAs<decltype(&ProbeExtensionModule)>("ProbeExtensionModule")();
    CRuntimeClass* const pProbeClass = probe.FindAs<decltype(&ProbeRuntimeClass)>("ProbeRuntimeClass")();
    EXPECT_TRUE(pModule->bInitialized);
    EXPECT_EQ(pModule->hModule, probe.Get());
    EXPECT_EQ(pModule->hResource, probe.Get());
    EXPECT_EQ(pModule->pFirstSharedClass, pProbeClass);
    EXPECT_EQ(pProbeClass->m_pNextClass, nullptr);
    EXPECT_EQ(AfxGetModuleState()->m_classList.GetHead(), &g_hostClass);
}

TEST_F(EntryOrderTest, ProcessDetachRunsDllMainThenTheRuntimeThenRawDllMain) {
    LoadedLibrary probe(kProbe);
    ASSERT_TRUE(probe);
    const AFX_EXTENSION_MODULE* pModule = probe.FindAs<decltype(&ProbeExtensionModule)>("ProbeExtensionModule")();
    EXPECT_TRUE(pModule->bInitialized);
    TakeRecord();

    ASSERT_TRUE(probe.Free());
    EXPECT_EQ(TakeRecord(),
              "DllMain 0 TRUE\n"
              "static exit\n"
              "RawDllMain 0 TRUE\n");
    EXPECT_EQ(AfxGetModuleState()->m_classList.GetHead(), &g_hostClass);
}

TEST_F(EntryOrderTest, ThreadNotificationsRunInTheSameOrders) {
    LoadedLibrary probe(kProbe);
    ASSERT_TRUE(probe);
    TakeRecord();

    RunOnFreshThread([] {});
    EXPECT_EQ(TakeRecord(),
              "RawDllMain 2 TRUE\n"
              "DllMain 2 TRUE\n"
              "DllMain 3 TRUE\n"
              "RawDllMain 3 TRUE\n");
    // And they change nothing.
    const AFX_EXTENSION_MODULE* pModule = probe.FindAs<decltype(&ProbeExtensionModule)>("ProbeExtensionModule")();
    EXPECT_TRUE(pModule->bInitialized);
    EXPECT_EQ(AfxGetModuleState()->m_classList.GetHead(), &g_hostClass);
}

// A process attach that fails, and how. The detach the loader then sends
// finds no completed attach, so neither DllMain nor RawDllMain hears of it.
struct FailedAttachCase {
    const char* pszName;
    void (*makeItFail)(BOOL bFail);
    const char* pszRecord;
};

void PrintTo(const FailedAttachCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class FailedAttachTest : public EntryOrderTest, public ::testing::WithParamInterface<FailedAttachCase> {
protected:
    void TearDown() override {
        GetParam().makeItFail(FALSE);
        EntryOrderTest::TearDown();
    }
};

// The load fails, and the host has its lists back, without the failed
// library's class in them, whether DllMain's registration gave them back or
// DllMain never ran. Nothing is left behind: the next load works.
TEST_P(FailedAttachTest, FailsTheLoadAndGivesTheHostItsListsBack) {
    GetParam().makeItFail(TRUE);
    LoadedLibrary probe(kProbe);
    const DWORD dwError = GetLastError();
    EXPECT_FALSE(probe);
    EXPECT_EQ(dwError, static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(GetModuleHandleW(kProbe), nullptr);
    EXPECT_EQ(TakeRecord(), GetParam().pszRecord);
    EXPECT_EQ(AfxGetModuleState()->m_classList.GetHead(), &g_hostClass);
    EXPECT_EQ(AfxGetModuleState()->m_factoryList.GetHead(), &g_hostFactory);
    EXPECT_EQ(g_hostClass.m_pNextClass, nullptr);

    GetParam().makeItFail(FALSE);
    LoadedLibrary again(kProbe);
    EXPECT_TRUE(again);
    EXPECT_EQ(AfxGetModuleState()->m_classList.GetHead(), &g_hostClass);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedAttachTest,
    ::testing::Values(
        // DllMain's registration fails and answers FALSE; the runtime hands
        // DllMain the detach and ends itself.
        FailedAttachCase{"Registration", &EntryRecorderSetFailRegistration,
                         "RawDllMain 1 TRUE\n"
                         "static init\n"
                         "DllMain 1 FALSE\n"
                         "DllMain 0 TRUE\n"
                         "static exit\n"},
        // The runtime's own start fails after the hook parked the lists:
        // DllMain, whose registration would give them back, never runs.
        FailedAttachCase{"RuntimeStart", &EntryRecorderSetFailRuntimeStart,
                         "RawDllMain 1 TRUE\n"
                         "runtime start 1 FALSE\n"}),
    [](const ::testing::TestParamInfo<FailedAttachCase>& info) { return std::string(info.param.pszName); });

}  // namespace
}  // namespace windows_test
