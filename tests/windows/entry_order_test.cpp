// The order of the module entry's pieces, observed on the entry probe (the
// same entry objects as Kelvo.dll, with recorders around DllMain and
// RawDllMain, and a static object standing for the runtime's own start and
// end).
#include <gtest/gtest.h>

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

// The registration fails: DllMain answers FALSE; the runtime hands DllMain
// the detach and ends itself, and the load fails. The detach the loader then
// sends finds no completed attach, so neither DllMain nor RawDllMain hears
// of it.
TEST_F(EntryOrderTest, FailedRegistrationFailsTheLoad) {
    EntryRecorderSetFailRegistration(TRUE);
    LoadedLibrary probe(kProbe);
    const DWORD dwError = GetLastError();
    EXPECT_FALSE(probe);
    EXPECT_EQ(dwError, static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(GetModuleHandleW(kProbe), nullptr);
    EXPECT_EQ(TakeRecord(),
              "RawDllMain 1 TRUE\n"
              "static init\n"
              "DllMain 1 FALSE\n"
              "DllMain 0 TRUE\n"
              "static exit\n");
    // The host keeps its lists, without the failed library's class in them.
    EXPECT_EQ(AfxGetModuleState()->m_classList.GetHead(), &g_hostClass);
    EXPECT_EQ(AfxGetModuleState()->m_factoryList.GetHead(), &g_hostFactory);
    EXPECT_EQ(g_hostClass.m_pNextClass, nullptr);

    // Nothing is left behind: the next load works.
    EntryRecorderSetFailRegistration(FALSE);
    LoadedLibrary again(kProbe);
    EXPECT_TRUE(again);
}

// The runtime's own start fails: the hook has parked the host's lists, and
// DllMain, whose registration would give them back, never runs. The entry
// gives them back itself; the detach the loader then sends finds no
// completed attach, as above.
TEST_F(EntryOrderTest, FailedRuntimeStartFailsTheLoadAndGivesTheListsBack) {
    EntryRecorderSetFailRuntimeStart(TRUE);
    LoadedLibrary probe(kProbe);
    const DWORD dwError = GetLastError();
    EXPECT_FALSE(probe);
    EXPECT_EQ(dwError, static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(GetModuleHandleW(kProbe), nullptr);
    EXPECT_EQ(TakeRecord(),
              "RawDllMain 1 TRUE\n"
              "runtime start 1 FALSE\n");
    EXPECT_EQ(AfxGetModuleState()->m_classList.GetHead(), &g_hostClass);
    EXPECT_EQ(AfxGetModuleState()->m_factoryList.GetHead(), &g_hostFactory);

    EntryRecorderSetFailRuntimeStart(FALSE);
    LoadedLibrary again(kProbe);
    EXPECT_TRUE(again);
    EXPECT_EQ(AfxGetModuleState()->m_classList.GetHead(), &g_hostClass);
}

}  // namespace
}  // namespace windows_test
