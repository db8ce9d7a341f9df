// AfxInitExtensionModule and AfxTermExtensionModule on the process's module
// state, in the order a library's load runs them: the raw entry hook parks
// the lists, the library's static initialisers register, DllMain registers
// the library.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/mfc/afx.h"

namespace {

// The lists as a host has them before it loads a library.
CRuntimeClass g_hostClass{"CHostClass", nullptr};
// The factory points at the class above, which is defined first in the same file.
COleObjectFactory g_hostFactory{&g_hostClass, nullptr};

// Gives each test a module state whose lists hold just the host's class and factory, with nothing
// parked. The state is shared by the whole process, so it is saved before a test and put back
// after it.
class ModuleRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = *AfxGetModuleState();
        AFX_MODULE_STATE* pState = AfxGetModuleState();
        pState->m_classList.m_pHead = &g_hostClass;
        pState->m_factoryList.m_pHead = &g_hostFactory;
        pState->m_pClassInit = nullptr;
        pState->m_pFactoryInit = nullptr;
    }
    // Tests link objects from their own stack into the lists. Restoring the saved heads drops
    // those pointers before another test can follow them.
    void TearDown() override { *AfxGetModuleState() = m_saved; }

    // What the raw entry hook does at process attach.
    static void ParkLists() {
        // The heads must be copied before they are cleared, or the host's lists would be lost.
        // From here until AfxInitExtensionModule runs, whatever registers goes into empty lists.
        AFX_MODULE_STATE* pState = AfxGetModuleState();
        pState->m_pClassInit = pState->m_classList.m_pHead;
        pState->m_pFactoryInit = pState->m_factoryList.m_pHead;
        pState->m_classList.m_pHead = nullptr;
        pState->m_factoryList.m_pHead = nullptr;
    }

    // Also checks that the host's class still ends its chain, so nothing of the library's was
    // linked behind it.
    static void ExpectHostListsBack() {
        const AFX_MODULE_STATE* pState = AfxGetModuleState();
        EXPECT_EQ(pState->m_classList.GetHead(), &g_hostClass);
        EXPECT_EQ(pState->m_factoryList.GetHead(), &g_hostFactory);
        EXPECT_EQ(CRuntimeClassList::GetNext(&g_hostClass), nullptr);
    }

    AFX_MODULE_STATE m_saved;
    // Any handle that is not null will do, as the tests only compare it.
    HINSTANCE m_hLibrary = reinterpret_cast<HINSTANCE>(0x6A000000);
};

TEST_F(ModuleRegistrationTest, LibraryKeepsWhatItRegisteredAndHostGetsItsListsBack) {
    CRuntimeClass first{"CFirst", nullptr};
    CRuntimeClass second{"CSecond", nullptr};
    COleObjectFactory factory{&first, nullptr};
    AFX_EXTENSION_MODULE record{};

    ParkLists();
    // AddHead puts each class in front, so the chain becomes second, first, null.
    AfxGetModuleState()->m_classList.AddHead(&first);
    AfxGetModuleState()->m_classList.AddHead(&second);
    AfxGetModuleState()->m_factoryList.AddHead(&factory);
    ASSERT_TRUE(AfxInitExtensionModule(record, m_hLibrary));

    EXPECT_TRUE(record.bInitialized);
    EXPECT_EQ(record.hModule, m_hLibrary);
    EXPECT_EQ(record.hResource, m_hLibrary);
    // Newest first, and the library's chain does not run into the host's.
    EXPECT_EQ(record.pFirstSharedClass, &second);
    EXPECT_EQ(second.m_pNextClass, &first);
    EXPECT_EQ(first.m_pNextClass, nullptr);
    EXPECT_EQ(record.pFirstSharedFactory, &factory);
    EXPECT_EQ(factory.m_pNextFactory, nullptr);
    ExpectHostListsBack();

    // The term call must zero the whole record and leave the host's lists as the init call
    // restored them.
    AfxTermExtensionModule(record, FALSE);
    const AFX_EXTENSION_MODULE zero{};
    EXPECT_EQ(0, std::memcmp(&record, &zero, sizeof record));
    ExpectHostListsBack();
}

TEST_F(ModuleRegistrationTest, LibraryThatRegistersNothingKeepsEmptyLists) {
    AFX_EXTENSION_MODULE record{};
    ParkLists();
    ASSERT_TRUE(AfxInitExtensionModule(record, m_hLibrary));
    EXPECT_EQ(record.pFirstSharedClass, nullptr);
    EXPECT_EQ(record.pFirstSharedFactory, nullptr);
    ExpectHostListsBack();
}

// The host's heads are parked when the call fails, so a failure that returned early without
// restoring them would leave the host with the library's class and without its own.
TEST_F(ModuleRegistrationTest, NullHandleFailsAndStillGivesTheHostItsLists) {
    CRuntimeClass libraryClass{"CLibrary", nullptr};
    AFX_EXTENSION_MODULE record{};
    ParkLists();
    AfxGetModuleState()->m_classList.AddHead(&libraryClass);

    EXPECT_FALSE(AfxInitExtensionModule(record, nullptr));
    EXPECT_FALSE(record.bInitialized);
    EXPECT_EQ(record.pFirstSharedClass, nullptr);
    ExpectHostListsBack();
}

// A repeated call reports success but must not move the lists again: doing so would take
// laterClass from the host and overwrite the record's first class. The different handle passed the
// second time shows that the record keeps the first.
TEST_F(ModuleRegistrationTest, SecondRegistrationOfOneRecordChangesNothing) {
    CRuntimeClass libraryClass{"CLibrary", nullptr};
    AFX_EXTENSION_MODULE record{};
    ParkLists();
    AfxGetModuleState()->m_classList.AddHead(&libraryClass);
    ASSERT_TRUE(AfxInitExtensionModule(record, m_hLibrary));

    // A class the host registers later stays in its list.
    CRuntimeClass laterClass{"CLater", nullptr};
    AfxGetModuleState()->m_classList.AddHead(&laterClass);
    EXPECT_TRUE(AfxInitExtensionModule(record, reinterpret_cast<HINSTANCE>(0x10000000)));
    EXPECT_EQ(record.hModule, m_hLibrary);
    EXPECT_EQ(record.pFirstSharedClass, &libraryClass);
    EXPECT_EQ(AfxGetModuleState()->m_classList.GetHead(), &laterClass);
    EXPECT_EQ(laterClass.m_pNextClass, &g_hostClass);
}

// bInitialized alone decides whether there is anything to undo; a handle in the record does not
// count.
TEST_F(ModuleRegistrationTest, TermOfAnUnregisteredRecordLeavesItAlone) {
    AFX_EXTENSION_MODULE record{};
    record.hModule = m_hLibrary;  // not registered: bInitialized is FALSE
    AfxTermExtensionModule(record, TRUE);
    EXPECT_EQ(record.hModule, m_hLibrary);
    ExpectHostListsBack();
}

}  // namespace
