// KelvoGetMachineKind of Kelvo.dll against the platform's WMI (Wine's,
// under Wine): the virtual machine the Linux build finds on this machine
// (the firmware's strings Wine gives name none, so CPUID decides, run in
// the process as on Windows), no container, no flag; on every kind of
// thread, and the size protocol with the header's size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/windows/fresh_thread.h"
#include "tests/windows/reference_fixture.h"

namespace windows_test {
namespace {

struct KindAnswer {
    int nResult = -1;
    std::string strVirtualMachine;
    std::string strContainer;
    unsigned fFlags = 0xA5A5A5A5u;
};

KindAnswer Ask(KelvoGetMachineKindFunction pFunction) {
    char szVirtualMachine[KELVO_KIND_SIZE] = "untouched", szContainer[KELVO_KIND_SIZE] = "untouched";
    KELVO_SIZE cbVirtualMachine = sizeof szVirtualMachine, cbContainer = sizeof szContainer;
    KindAnswer answer;
    answer.nResult = pFunction(szVirtualMachine, &cbVirtualMachine, szContainer, &cbContainer, &answer.fFlags);
    answer.strVirtualMachine = szVirtualMachine;
    answer.strContainer = szContainer;
    return answer;
}

class WindowsMachineKindTest : public ReferenceFixture {};

TEST_F(WindowsMachineKindTest, NoContainerAndNoFlagOnThisWindows) {
    // What this WMI gives for the firmware's strings, for the record.
    for (const auto& string : Reference().firmwareStrings) RecordProperty(string.first, string.second);
    const KindAnswer answer = Ask(m_exports.pKelvoGetMachineKind);
    ASSERT_EQ(answer.nResult, KELVO_OK);
    EXPECT_EQ(answer.strContainer, "none");
    EXPECT_EQ(answer.fFlags, 0u);
    RecordProperty("virtualMachine", answer.strVirtualMachine);
}

// scripts/test-windows.sh gives the Linux answer of the machine the tests
// run on, systemd-detect-virt's.
TEST_F(WindowsMachineKindTest, TheSameVirtualMachineAsLinuxFinds) {
    const char* pszLinux = std::getenv("KELVO_LINUX_VIRTUAL_MACHINE");
    if (pszLinux == nullptr || *pszLinux == '\0') {
        GTEST_SKIP() << "KELVO_LINUX_VIRTUAL_MACHINE does not give the Linux answer for this machine";
    }
    EXPECT_EQ(Ask(m_exports.pKelvoGetMachineKind).strVirtualMachine, pszLinux);
}

TEST_F(WindowsMachineKindTest, EveryThreadGetsTheSameAnswer) {
    const KindAnswer here = Ask(m_exports.pKelvoGetMachineKind);
    ASSERT_EQ(here.nResult, KELVO_OK);
    for (const DWORD dwModel : {static_cast<DWORD>(COINIT_MULTITHREADED), static_cast<DWORD>(COINIT_APARTMENTTHREADED)}) {
        RunOnFreshThread([&] {
            ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, dwModel)));
            const KindAnswer answer = Ask(m_exports.pKelvoGetMachineKind);
            EXPECT_EQ(answer.nResult, KELVO_OK);
            EXPECT_EQ(answer.strVirtualMachine, here.strVirtualMachine);
            EXPECT_EQ(answer.strContainer, here.strContainer);
            CoUninitialize();
        });
    }
}

TEST_F(WindowsMachineKindTest, SizesAsTheSizedFunctions) {
    KELVO_SIZE cbVirtualMachine = 0, cbContainer = 0;
    unsigned fFlags = 0xA5A5A5A5u;
    ASSERT_EQ(m_exports.pKelvoGetMachineKind(nullptr, &cbVirtualMachine, nullptr, &cbContainer, &fFlags),
              KELVO_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(fFlags, 0xA5A5A5A5u) << "the flags are written on success alone";
    EXPECT_LE(cbVirtualMachine, static_cast<KELVO_SIZE>(KELVO_KIND_SIZE));
    EXPECT_EQ(cbContainer, 5u) << "\"none\" and its zero";
    EXPECT_EQ(m_exports.pKelvoGetMachineKind(nullptr, &cbVirtualMachine, nullptr, &cbContainer, nullptr),
              KELVO_E_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace windows_test
