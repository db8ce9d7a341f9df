// A host with a CString class of its own, defined in the file of the program
// that includes kelvo.h, gets Kelvo's texts all the same: kelvo.h names no
// CString, and Kelvo's string class, which this file takes from
// kelvo/cstring.h, has symbols of its own (kelvo_mfc::CString), which no
// host name can take the place of.
#include <gtest/gtest.h>

#include <string>

#include <kelvo/cstring.h>
#include "tests/exports/caller_buffer.h"
#include "tests/exports/machine_script.h"
#include "tests/hosts/host_own_cstring.h"

namespace {

using kelvo_test::ScopedProviderInstall;
using kelvo_test::ScriptedProvider;
using kelvo_test::WmiValue;

constexpr char kMacA[] = "02:FC:00:00:00:0A";
constexpr char kMacB[] = "02:FC:00:00:00:0B";

// Two qualifying adapters whose addresses WMI gives with blanks around them,
// which Kelvo trims; the list is joined with ";;;" and the run of ';' at its
// end trimmed; the processor and disk texts are appended and encoded.
class HostOwnCStringTest : public ::testing::Test {
protected:
    HostOwnCStringTest() : m_install(m_provider) {
        kelvo_test::AddAdapters(m_provider, {{std::string(" ") + kMacA + "\t"}, {std::string(kMacB) + "  "}});
        kelvo_test::AddProcessors(m_provider, {"BFEBFBFF000906E9"});
        kelvo_test::AddDisks(m_provider, {"SCSI\\DISK&VEN_ATA&PROD_X\\1"});
    }
    ScriptedProvider m_provider;
    ScopedProviderInstall m_install;
};

TEST_F(HostOwnCStringTest, KelvoTextsAreMadeByKelvosStringClass) {
    ASSERT_EQ(4, host::UseOwnString()) << "the host's own class must serve the host";
    const int nHostCalls = host::OwnStringCalls();

    kelvo_test::CallerBuffer list;
    ASSERT_EQ(1, GetMacID(list.data()));
    EXPECT_EQ(std::string(kMacA) + ";;;" + kMacB, list.Text());
    EXPECT_EQ(list.Text(), host::MacListIntoOwnString()) << "kelvo.h beside the host's CString";

    kelvo_test::CallerBuffer mac, processor, disk;
    ASSERT_EQ(1, GetHardwareIDA(mac.data(), processor.data(), disk.data()));
    EXPECT_EQ(kMacA, mac.Text());
    EXPECT_EQ("QkZFQkZCRkYwMDA5MDZFOQ==", processor.Text());
    EXPECT_EQ("U0NTSVxESVNLJlZFTl9BVEEmUFJPRF9YXDE=", disk.Text());

    // And through the C++ export, with Kelvo's CString as kelvo/cstring.h gives it.
    CString strMac, strProcessor, strDisk;
    ASSERT_EQ(1, GetHardwareID(strMac, strProcessor, strDisk));
    EXPECT_STREQ(kMacA, strMac);
    EXPECT_STREQ(processor.Text().c_str(), strProcessor);
    EXPECT_STREQ(disk.Text().c_str(), strDisk);

    EXPECT_EQ(nHostCalls, host::OwnStringCalls()) << "Kelvo called a member of the host's own CString";
}

}  // namespace
