// The live provider on the machine the suite runs on. The values depend on
// the machine, so these tests check the shape of every answer, not values.
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/wbem_interfaces.h"
#include "platform/com/wmi_provider.h"
#include "platform/provider/cpuid_source.h"
#include "tests/provider/machine_tree.h"

namespace kelvo_test {
namespace {

// Queries the live provider for one WMI class and returns its objects, whose properties the tests
// below turn into text with Show and compare with the forms Windows uses. The network test pairs
// two classes by position, while the processor and disk tests tie device names to the position in
// the list. A failed query is recorded with EXPECT, since ASSERT cannot be used in a function that
// returns a value, so the caller goes on with whatever was filled in.
std::vector<kelvo_com::WmiObjectData> LiveObjects(const std::string& className) {
    std::vector<kelvo_com::WmiObjectData> objects;
    EXPECT_EQ(kelvo_com::LiveProvider().QueryClass(className, &objects), WBEM_S_NO_ERROR) << className;
    return objects;
}

// The pattern has to cover the whole text, so "I4 12x" fails the number pattern, and so does a
// property shown as "(absent)".
bool IsNullOr(const std::string& shown, const std::regex& pattern) {
    return shown == "(null)" || std::regex_match(shown, pattern);
}

TEST(LiveProvider, AnswersNetworkClassesInWindowsShape) {
    const auto adapters = LiveObjects("Win32_NetworkAdapter");
    const auto configurations = LiveObjects("Win32_NetworkAdapterConfiguration");
    // The loop reads both lists with one index, so unequal sizes must end the test here.
    ASSERT_EQ(adapters.size(), configurations.size());

    const std::regex mac("[0-9A-F]{2}(:[0-9A-F]{2}){5}");
    const std::regex number("I4 [0-9]+");
    const std::regex flag("TRUE|FALSE");
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const auto& adapter = adapters[i];
        const auto& configuration = configurations[i];
        const std::string macText = Show(adapter, "MACAddress");
        EXPECT_TRUE(IsNullOr(macText, mac)) << macText;
        EXPECT_EQ(Show(configuration, "MACAddress"), macText);
        EXPECT_EQ(Show(configuration, "Index"), Show(adapter, "Index"));
        EXPECT_TRUE(IsNullOr(Show(adapter, "Index"), number));
        EXPECT_TRUE(IsNullOr(Show(adapter, "AdapterTypeID"), std::regex("I4 0")));
        EXPECT_EQ(Show(adapter, "Installed"), "TRUE");
        EXPECT_TRUE(std::regex_match(Show(adapter, "PhysicalAdapter"), flag));
        EXPECT_TRUE(IsNullOr(Show(configuration, "IPEnabled"), flag));
        // An address is shown exactly for the LAN adapters.
        if (macText != "(null)") {
            EXPECT_EQ(Show(adapter, "AdapterTypeID"), "I4 0");
        }
    }
}

TEST(LiveProvider, AnswersProcessorClassInWindowsShape) {
    const auto processors = LiveObjects("Win32_Processor");
    // Where /proc/cpuinfo cannot be read, an empty list is accepted and the loop below checks
    // nothing.
    if (access("/proc/cpuinfo", R_OK) == 0) {
        EXPECT_GE(processors.size(), 1u);
    }

    // The live provider takes ProcessorId from the CPUID instruction itself.
    std::string expectedId = "(null)";
    if (const auto leaf = kelvo_com::ExecuteCpuidLeaf(kCpuidLeafVersion)) {
        // Two groups of eight hex digits and the terminating null make 17. EDX comes first: edx
        // 0x1 and eax 0x000906E9 give "00000001000906E9".
        char text[17];
        std::snprintf(text, sizeof text, "%08X%08X", static_cast<unsigned>(leaf->edx), static_cast<unsigned>(leaf->eax));
        expectedId = text;
    }
    for (std::size_t i = 0; i < processors.size(); ++i) {
        EXPECT_EQ(Show(processors[i], "DeviceID"), "CPU" + std::to_string(i));
        EXPECT_EQ(Show(processors[i], "ProcessorId"), expectedId);
        EXPECT_NE(Show(processors[i], "Name"), "(absent)");
        EXPECT_NE(Show(processors[i], "Manufacturer"), "(absent)");
    }
}

TEST(LiveProvider, AnswersDiskClassInWindowsShape) {
    // The two literals join into one pattern: a SCSI, USBSTOR or SD device part, a backslash, then
    // an instance part. The last character class takes printable ASCII but leaves out the space,
    // the backslash and lower-case letters.
    const std::regex pnp(R"((SCSI\\DISK&VEN_[^\\]*&PROD_[^\\]*|USBSTOR\\DISK&VEN_[^\\]*&PROD_[^\\]*&REV_[^\\]*)"
                         R"(|SD\\VID_[^\\]*&OID_[^\\]*&PID_[^\\]*&REV_[^\\]*)\\[!-\[\]-`{-~]+)");
    const auto disks = LiveObjects("Win32_DiskDrive");
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const std::string id = Show(disks[i], "PNPDeviceID");
        EXPECT_TRUE(std::regex_match(id, pnp)) << id;
        EXPECT_LE(id.size(), 199u) << id;
        EXPECT_TRUE(std::regex_match(Show(disks[i], "InterfaceType"), std::regex("IDE|SCSI|USB")));
        EXPECT_EQ(Show(disks[i], "Index"), "I4 " + std::to_string(i));
        EXPECT_EQ(Show(disks[i], "DeviceID"), "\\\\.\\PHYSICALDRIVE" + std::to_string(i));
        const std::string serial = Show(disks[i], "SerialNumber");
        EXPECT_TRUE(serial == "(null)" || std::regex_match(serial, std::regex("[^\\x00-\\x1f\\x7f]+"))) << serial;
    }
    // Read twice, the machine's disks keep their identifiers.
    EXPECT_EQ(ShowAll(LiveObjects("Win32_DiskDrive"), "PNPDeviceID"), ShowAll(disks, "PNPDeviceID"));
}

}  // namespace
}  // namespace kelvo_test
