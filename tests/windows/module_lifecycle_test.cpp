// Loading and unloading the real Kelvo.dll: what its module entry does to the
// process's module state of the MFC-style layer (kelvomfc.dll, shared with
// this host), load after unload, and threads while it is loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/afx.h"
#include "tests/windows/fresh_thread.h"
#include "tests/windows/kelvo_exports.h"

namespace windows_test {
namespace {

CRuntimeClass g_hostClass = {"CHostClass", nullptr};
CRuntimeClass g_staleClass = {"CStaleParkedClass", nullptr};
COleObjectFactory g_hostFactory = {&g_hostClass, nullptr};
COleObjectFactory g_staleFactory = {&g_staleClass, nullptr};

class ModuleLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetModuleHandleW(L"Kelvo.dll"), nullptr) << "loaded before the test";
        m_saved = *AfxGetModuleState();
        // The host's lists, and parked heads left from some earlier load.
        AFX_MODULE_STATE* pState = AfxGetModuleState();
        pState->m_classList.m_pHead = &g_hostClass;
        pState->m_factoryList.m_pHead = &g_hostFactory;
        pState->m_pClassInit = &g_staleClass;
        pState->m_pFactoryInit = &g_staleFactory;
    }
    void TearDown() override { *AfxGetModuleState() = m_saved; }

    static std::string MacList(const KelvoExports& exports) {
        std::vector<char> buffer(64 * 1024, '\0');
        EXPECT_EQ(exports.pGetMacID(buffer.data()), 1);
        return buffer.data();
    }

    AFX_MODULE_STATE m_saved;
};

// RawDllMain parked the host's heads before DllMain's registration gave them
// back: had DllMain run first, the stale heads would now be the lists.
TEST_F(ModuleLifecycleTest, LoadParksTheListsAndRegistrationGivesThemBack) {
    LoadedLibrary library(L"Kelvo.dll");
    ASSERT_TRUE(library) << GetLastError();
    const AFX_MODULE_STATE* pState = AfxGetModuleState();
    EXPECT_EQ(pState->m_classList.GetHead(), &g_hostClass);
    EXPECT_EQ(pState->m_factoryList.GetHead(), &g_hostFactory);
    EXPECT_EQ(pState->m_pClassInit, &g_hostClass);
    EXPECT_EQ(pState->m_pFactoryInit, &g_hostFactory);
    EXPECT_EQ(g_hostClass.m_pNextClass, nullptr);

    ASSERT_TRUE(library.Free());
    EXPECT_EQ(GetModuleHandleW(L"Kelvo.dll"), nullptr);
    // Nothing of the host's points into the unloaded library.
    EXPECT_EQ(pState->m_classList.GetHead(), &g_hostClass);
    EXPECT_EQ(pState->m_factoryList.GetHead(), &g_hostFactory);
    EXPECT_EQ(g_hostClass.m_pNextClass, nullptr);
    EXPECT_EQ(g_hostFactory.m_pNextFactory, nullptr);
}

TEST_F(ModuleLifecycleTest, LoadUnloadAndLoadAgain) {
    std::string strFirst;
    {
        LoadedLibrary library(L"Kelvo.dll");
        ASSERT_TRUE(library);
        strFirst = MacList(FindKelvoExports(library));
        ASSERT_TRUE(library.Free());
    }
    ASSERT_EQ(GetModuleHandleW(L"Kelvo.dll"), nullptr);

    AFX_MODULE_STATE* pState = AfxGetModuleState();
    pState->m_pClassInit = &g_staleClass;
    LoadedLibrary library(L"Kelvo.dll");
    ASSERT_TRUE(library) << GetLastError();
    // The second load runs the entry again from the start.
    EXPECT_EQ(pState->m_pClassInit, &g_hostClass);
    EXPECT_EQ(pState->m_classList.GetHead(), &g_hostClass);
    EXPECT_EQ(MacList(FindKelvoExports(library)), strFirst);
}

// Thread notifications change nothing: the parked heads stay as the test set
// them after the load, and the lists stay the host's.
TEST_F(ModuleLifecycleTest, ThreadStartedAndEndedWhileLoaded) {
    LoadedLibrary library(L"Kelvo.dll");
    ASSERT_TRUE(library);
    const KelvoExports exports = FindKelvoExports(library);
    AFX_MODULE_STATE* pState = AfxGetModuleState();
    pState->m_pClassInit = &g_staleClass;
    pState->m_pFactoryInit = &g_staleFactory;

    std::string strOnThread;
    RunOnFreshThread([&] { strOnThread = MacList(exports); });
    RunOnFreshThread([] {});

    EXPECT_EQ(strOnThread, MacList(exports));
    EXPECT_EQ(pState->m_classList.GetHead(), &g_hostClass);
    EXPECT_EQ(pState->m_factoryList.GetHead(), &g_hostFactory);
    EXPECT_EQ(pState->m_pClassInit, &g_staleClass);
    EXPECT_EQ(pState->m_pFactoryInit, &g_staleFactory);
    EXPECT_TRUE(library.Free());
}

}  // namespace
}  // namespace windows_test
