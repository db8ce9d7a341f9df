// The live provider on the machine the suite runs on. The values depend on
// the machine, so these tests check the shape of every answer, not values.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/wbem_interfaces.h"
#include "platform/com/wmi_provider.h"
#include "tests/provider/machine_tree.h"

namespace kelvo_test {
namespace {

std::vector<kelvo_com::WmiObjectData> LiveObjects(const std::string& className) {
    std::vector<kelvo_com::WmiObjectData> objects;
    EXPECT_EQ(kelvo_com::LiveProvider().QueryClass(className, &objects), WBEM_S_NO_ERROR) << className;
    return objects;
}

bool IsNullOr(const std::string& shown, const std::regex& pattern) {
    return shown == "(null)" || std::regex_match(shown, pattern);
}

TEST(LiveProvider, AnswersNetworkClassesInWindowsShape) {
    const auto adapters = LiveObjects("Win32_NetworkAdapter");
    const auto configurations = LiveObjects("Win32_NetworkAdapterConfiguration");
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

}  // namespace
}  // namespace kelvo_test
