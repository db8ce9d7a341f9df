// The four exports of Kelvo.dll against the system's WMI (Wine's, under
// Wine): every text equals what the test reads from WMI itself and turns
// into the library's texts by the library's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/windows/reference_fixture.h"

namespace windows_test {
namespace {

// A caller's buffer, filled with a pattern so that a test sees every byte
// the library wrote, and that it wrote none past the text's zero byte.
class CallerBuffer {
public:
    static constexpr char kPattern = static_cast<char>(0xCD);
    CallerBuffer() : m_bytes(64 * 1024, kPattern) {}

    char* Get() { return m_bytes.data(); }
    std::string Text() const { return std::string(m_bytes.data()); }
    bool IsUntouched() const {
        for (char ch : m_bytes) {
            if (ch != kPattern) return false;
        }
        return true;
    }
    // The text, its zero byte, and nothing written after it.
    bool HoldsExactly(const std::string& text) const {
        if (Text() != text) return false;
        for (size_t i = text.size() + 1; i < m_bytes.size(); ++i) {
            if (m_bytes[i] != kPattern) return false;
        }
        return true;
    }

private:
    std::vector<char> m_bytes;
};

class IdentityTest : public ReferenceFixture {};

TEST_F(IdentityTest, WmiReportsTheClassesTheLibraryReads) {
    // Not a check of the library: it makes sure the comparisons below compare
    // real values, and shows what this WMI offers.
    ASSERT_FALSE(Reference().processorIds.empty());
    ASSERT_FALSE(Reference().diskPnpIds.empty());
    EXPECT_FALSE(Reference().processorIds.back().empty());
    EXPECT_FALSE(Reference().diskPnpIds.back().empty());
    const std::vector<ReferenceAdapter>& adapters = Reference().adapters;
    for (size_t i = 0; i < adapters.size(); ++i) {
        RecordProperty("adapter" + std::to_string(i),
                       adapters[i].strMacAddress + (adapters[i].bHasInstalledProperty ? "" : " (no Installed)"));
    }
}

TEST_F(IdentityTest, GetHardwareIDAGivesFirstMacAndBase64Identifiers) {
    CallerBuffer mac, processor, disk;
    ASSERT_EQ(m_exports.pGetHardwareIDA(mac.Get(), processor.Get(), disk.Get()), 1);
    EXPECT_TRUE(mac.HoldsExactly(Reference().FirstMac())) << mac.Text();
    EXPECT_TRUE(processor.HoldsExactly(Reference().ProcessorBase64())) << processor.Text();
    EXPECT_TRUE(disk.HoldsExactly(Reference().DiskBase64())) << disk.Text();
}

TEST_F(IdentityTest, GetHardwareIDAExGivesMacListAndTheSameIdentifiers) {
    CallerBuffer macList, processor, disk;
    ASSERT_EQ(m_exports.pGetHardwareIDAEx(macList.Get(), processor.Get(), disk.Get()), 1);
    EXPECT_TRUE(macList.HoldsExactly(Reference().MacList())) << macList.Text();
    EXPECT_TRUE(processor.HoldsExactly(Reference().ProcessorBase64())) << processor.Text();
    EXPECT_TRUE(disk.HoldsExactly(Reference().DiskBase64())) << disk.Text();
}

TEST_F(IdentityTest, GetMacIDGivesTheMacList) {
    CallerBuffer macList;
    ASSERT_EQ(m_exports.pGetMacID(macList.Get()), 1);
    EXPECT_TRUE(macList.HoldsExactly(Reference().MacList())) << macList.Text();
}

TEST_F(IdentityTest, GetHardwareIDFillsTheHostsStrings) {
    CString strMac, strProcessor, strDisk;
    ASSERT_EQ(m_exports.pGetHardwareID(strMac, strProcessor, strDisk), 1);
    EXPECT_EQ(std::string(strMac), Reference().FirstMac());
    EXPECT_EQ(std::string(strProcessor), Reference().ProcessorBase64());
    EXPECT_EQ(std::string(strDisk), Reference().DiskBase64());
}

// The processor and disk texts are replaced by what WMI reports before they
// are encoded; the MAC text is replaced only when an adapter qualifies.
TEST_F(IdentityTest, GetHardwareIDReplacesFoundValuesAndKeepsTheRest) {
    CString strMac("kept MAC"), strProcessor("old processor"), strDisk("old disk");
    ASSERT_EQ(m_exports.pGetHardwareID(strMac, strProcessor, strDisk), 1);
    const std::string strFirstMac = Reference().FirstMac();
    EXPECT_EQ(std::string(strMac), strFirstMac.empty() ? std::string("kept MAC") : strFirstMac);
    EXPECT_EQ(std::string(strProcessor), Reference().ProcessorBase64());
    EXPECT_EQ(std::string(strDisk), Reference().DiskBase64());
}

TEST_F(IdentityTest, SecondCallGivesTheSameTexts) {
    CallerBuffer first[3], second[3];
    ASSERT_EQ(m_exports.pGetHardwareIDAEx(first[0].Get(), first[1].Get(), first[2].Get()), 1);
    ASSERT_EQ(m_exports.pGetHardwareIDAEx(second[0].Get(), second[1].Get(), second[2].Get()), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i].Text(), second[i].Text());
}

}  // namespace
}  // namespace windows_test
