// Win32_NetworkAdapter and Win32_NetworkAdapterConfiguration on machine trees.
#include <cctype>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/wbem_interfaces.h"
#include "platform/provider/machine_provider.h"
#include "tests/provider/machine_tree.h"
#include "tests/provider/sysfs_devices.h"

namespace kelvo_test {
namespace {

const char kAdapter[] = "Win32_NetworkAdapter";
const char kConfiguration[] = "Win32_NetworkAdapterConfiguration";

// What both classes show for one interface of a given kind.
struct InterfaceCase {
    const char* what;
    Interface nic;
    const char* mac;
    const char* adapterType;
    const char* ipEnabled;
    const char* physical;
};

void PrintTo(const InterfaceCase& c, std::ostream* out) { *out << c.what; }

class InterfaceKinds : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(InterfaceKinds, ShowAsWindowsDoes) {
    const InterfaceCase& c = GetParam();
    MachineTree tree;
    AddInterface(tree, c.nic);

    const auto adapters = QueryObjects(tree.Root(), kAdapter);
    const auto configurations = QueryObjects(tree.Root(), kConfiguration);
    ASSERT_EQ(adapters.size(), 1u);
    ASSERT_EQ(configurations.size(), 1u);

    EXPECT_EQ(Show(adapters[0], "MACAddress"), c.mac);
    EXPECT_EQ(Show(adapters[0], "AdapterTypeID"), c.adapterType);
    EXPECT_EQ(Show(adapters[0], "PhysicalAdapter"), c.physical);
    EXPECT_EQ(Show(adapters[0], "Installed"), "TRUE");
    EXPECT_EQ(Show(adapters[0], "Name"), c.nic.name);
    EXPECT_EQ(Show(configurations[0], "MACAddress"), c.mac);
    EXPECT_EQ(Show(configurations[0], "IPEnabled"), c.ipEnabled);
}

const InterfaceCase kInterfaceCases[] = {
    {"wired up", {"eth0", "2", "1", "02:fc:00:00:00:01", "0x1003", true}, "02:FC:00:00:00:01", "I4 0", "TRUE", "TRUE"},
    {"loopback", {"lo", "1", "772", "00:00:00:00:00:00", "0x9", false}, "(null)", "(null)", "TRUE", "FALSE"},
    {"down", {"eth1", "3", "1", "52:54:00:ab:cd:ef", "0x1002", true}, "52:54:00:AB:CD:EF", "I4 0", "FALSE", "TRUE"},
    {"virtual bridge", {"br0", "4", "1", "a2:11:22:33:44:55", "0x1003", false}, "A2:11:22:33:44:55", "I4 0", "TRUE",
     "FALSE"},
    // An IPIP tunnel (ARPHRD_TUNNEL) has a four-byte "address".
    {"tunnel", {"tunl0", "5", "768", "00:00:00:00", "0x80", false}, "(null)", "(null)", "FALSE", "FALSE"},
    {"point to point", {"ppp0", "6", "512", "", "0x10d1", false}, "(null)", "(null)", "TRUE", "FALSE"},
    {"infiniband", {"ib0", "7", "32", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:1b:2c", "0x1003", true},
     "(null)", "(null)", "TRUE", "TRUE"},
    {"all-zero address", {"dummy0", "8", "1", "00:00:00:00:00:00", "0x1003", false}, "(null)", "I4 0", "TRUE", "FALSE"},
    {"malformed address", {"eth2", "9", "1", "02:fc:00:00:00", "0x1003", true}, "(null)", "I4 0", "TRUE", "TRUE"},
    {"no address file", {"eth3", "10", "1", std::nullopt, "0x1003", true}, "(null)", "I4 0", "TRUE", "TRUE"},
    {"no type file", {"eth4", "11", std::nullopt, "02:fc:00:00:00:02", "0x1003", true}, "(null)", "(null)", "TRUE",
     "TRUE"},
    {"no flags file", {"eth5", "12", "1", "02:fc:00:00:00:03", std::nullopt, true}, "02:FC:00:00:00:03", "I4 0",
     "(null)", "TRUE"},
    {"unparsable flags", {"eth6", "13", "1", "02:fc:00:00:00:04", "up", true}, "02:FC:00:00:00:04", "I4 0", "(null)",
     "TRUE"},
    // Only an address the kernel made up at random (veth, ifb, a new
    // bridge) is no address of the adapter; permanent, stolen (a bond's,
    // from its first slave) and set addresses stay.
    {"permanent address", {"eth7", "14", "1", "02:fc:00:00:00:05", "0x1003", true, "0"}, "02:FC:00:00:00:05", "I4 0",
     "TRUE", "TRUE"},
    {"random address", {"veth0", "15", "1", "3a:9e:15:c2:7d:01", "0x1003", false, "1"}, "(null)", "I4 0", "TRUE",
     "FALSE"},
    {"stolen address", {"bond0", "16", "1", "02:fc:00:00:00:06", "0x1403", false, "2"}, "02:FC:00:00:00:06", "I4 0",
     "TRUE", "FALSE"},
    {"set address", {"br0", "17", "1", "02:fc:00:00:00:07", "0x1003", false, "3"}, "02:FC:00:00:00:07", "I4 0", "TRUE",
     "FALSE"},
    // A port of a bridge, bond or team keeps its address, but its own
    // configuration is not IP-enabled, whatever its flags say or not.
    {"bridge port", {"eth8", "18", "1", "02:fc:00:00:00:08", "0x1003", true, "0", "br0"}, "02:FC:00:00:00:08", "I4 0",
     "FALSE", "TRUE"},
    {"port without flags", {"eth9", "19", "1", "02:fc:00:00:00:09", std::nullopt, true, "0", "bond0"},
     "02:FC:00:00:00:09", "I4 0", "FALSE", "TRUE"},
};

INSTANTIATE_TEST_SUITE_P(NetworkClasses, InterfaceKinds, ::testing::ValuesIn(kInterfaceCases),
                         [](const ::testing::TestParamInfo<InterfaceCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Both classes list the interfaces by interface index (numerically, not by
// name or as text), so pairing them by position pairs each with itself.
TEST(NetworkClasses, ListInterfacesByIndexInBothClasses) {
    MachineTree tree;
    AddInterface(tree, {"wlan0", "3", "1", "02:00:00:00:00:03", "0x1003", true});
    AddInterface(tree, {"lo", "1", "772", "00:00:00:00:00:00", "0x9", false});
    AddInterface(tree, {"br-lan", "10", "1", "02:00:00:00:00:0a", "0x1003", false});
    AddInterface(tree, {"enp2s0", "2", "1", "02:00:00:00:00:02", "0x1002", true});
    AddInterface(tree, {"anon", std::nullopt, "1", "02:00:00:00:00:ff", "0x1003", false});
    // bonding_masters is a plain file beside the interfaces.
    tree.File("sys/class/net/bonding_masters", "bond0\n");

    const auto adapters = QueryObjects(tree.Root(), kAdapter);
    const auto configurations = QueryObjects(tree.Root(), kConfiguration);

    const std::vector<std::string> names = {"lo", "enp2s0", "wlan0", "br-lan", "anon"};
    const std::vector<std::string> indexes = {"I4 1", "I4 2", "I4 3", "I4 10", "(null)"};
    EXPECT_EQ(ShowAll(adapters, "Name"), names);
    EXPECT_EQ(ShowAll(adapters, "Index"), indexes);
    EXPECT_EQ(ShowAll(adapters, "DeviceID"), (std::vector<std::string>{"1", "2", "3", "10", "(null)"}));
    EXPECT_EQ(ShowAll(configurations, "Index"), indexes);
    EXPECT_EQ(ShowAll(configurations, "MACAddress"), ShowAll(adapters, "MACAddress"));
    EXPECT_EQ(ShowAll(configurations, "IPEnabled"),
              (std::vector<std::string>{"TRUE", "FALSE", "TRUE", "TRUE", "TRUE"}));
}

// Both network classes of one connection answer from one reading of the
// interfaces, so an interface that goes away between the two queries shifts
// no pairing by position; a new connection reads the machine anew, as does
// the provider's own QueryClass.
TEST(NetworkClasses, AnswerOneConnectionFromOneReading) {
    MachineTree tree;
    AddInterface(tree, {"eth0", "2", "1", "02:fc:00:00:00:01", "0x1002", true});
    AddInterface(tree, {"eth1", "3", "1", "02:fc:00:00:00:02", "0x1003", true});
    AddInterface(tree, {"eth2", "4", "1", "02:fc:00:00:00:03", "0x1003", true});
    kelvo_com::MachineProvider provider(tree.Root());
    const std::unique_ptr<kelvo_com::WmiProviderConnection> connection = provider.OpenConnection();
    ASSERT_NE(connection, nullptr);

    std::vector<kelvo_com::WmiObjectData> configurations;
    std::vector<kelvo_com::WmiObjectData> adapters;
    ASSERT_EQ(connection->QueryClass(kConfiguration, &configurations), WBEM_S_NO_ERROR);
    tree.Remove("sys/class/net/eth0");
    ASSERT_EQ(connection->QueryClass(kAdapter, &adapters), WBEM_S_NO_ERROR);

    EXPECT_EQ(ShowAll(adapters, "Name"), (std::vector<std::string>{"eth0", "eth1", "eth2"}));
    EXPECT_EQ(ShowAll(configurations, "Index"), ShowAll(adapters, "Index"));
    EXPECT_EQ(ShowAll(configurations, "IPEnabled"), (std::vector<std::string>{"FALSE", "TRUE", "TRUE"}));

    const std::unique_ptr<kelvo_com::WmiProviderConnection> next = provider.OpenConnection();
    ASSERT_EQ(next->QueryClass(kAdapter, &adapters), WBEM_S_NO_ERROR);
    EXPECT_EQ(ShowAll(adapters, "Name"), (std::vector<std::string>{"eth1", "eth2"}));
    EXPECT_EQ(ShowAll(QueryObjects(tree.Root(), kConfiguration), "Index"),
              (std::vector<std::string>{"I4 3", "I4 4"}));
}

// Every object carries the whole column list, typed as Windows types it, and
// nothing else.
TEST(NetworkClasses, CarryExactlyTheirColumns) {
    MachineTree tree;
    AddInterface(tree, {"lo", "1", "772", "00:00:00:00:00:00", "0x9", false});
    AddInterface(tree, {"eth0", "2", "1", "02:fc:00:00:00:01", "0x1003", true});

    for (const auto& object : QueryObjects(tree.Root(), kAdapter)) {
        EXPECT_EQ(PropertyNames(object), (std::vector<std::string>{"AdapterTypeID", "DeviceID", "Index", "Installed",
                                                                   "MACAddress", "Name", "PhysicalAdapter"}));
        EXPECT_EQ(Show(object, "Speed"), "(absent)");
    }
    for (const auto& object : QueryObjects(tree.Root(), kConfiguration)) {
        EXPECT_EQ(PropertyNames(object), (std::vector<std::string>{"Index", "IPEnabled", "MACAddress"}));
        EXPECT_EQ(Show(object, "Installed"), "(absent)");
    }
}

// Files that cannot be read as text are missing values, never a crash and
// never a hang: a folder where a file should be, a fifo, an interface folder
// that is a dangling link.
TEST(NetworkClasses, TreatUnreadableFilesAsMissing) {
    MachineTree tree;
    AddInterface(tree, {"eth0", "2", "1", std::nullopt, std::nullopt, true});
    tree.Folder("sys/devices/pci0000:00/0000:00:03.0/net/eth0/address");
    tree.Fifo("sys/devices/pci0000:00/0000:00:03.0/net/eth0/flags");
    tree.Link("sys/class/net/gone0", "../../devices/virtual/net/gone0");

    const auto adapters = QueryObjects(tree.Root(), kAdapter);
    const auto configurations = QueryObjects(tree.Root(), kConfiguration);
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(Show(adapters[0], "Name"), "eth0");
    EXPECT_EQ(Show(adapters[0], "MACAddress"), "(null)");
    ASSERT_EQ(configurations.size(), 1u);
    EXPECT_EQ(Show(configurations[0], "IPEnabled"), "(null)");
}

// Linux lets an interface name hold any byte; one that is not UTF-8 turns
// into U+FFFD instead of breaking the text.
TEST(NetworkClasses, NameInterfacesWithBytesOutsideUtf8) {
    MachineTree tree;
    AddInterface(tree, {"eth\xff" "0", "2", "1", "02:fc:00:00:00:01", "0x1003", false});
    const auto adapters = QueryObjects(tree.Root(), kAdapter);
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(Show(adapters[0], "Name"), "eth\xEF\xBF\xBD" "0");
}

TEST(NetworkClasses, AnswerEmptyWithoutNetworkFolder) {
    MachineTree tree;
    EXPECT_TRUE(QueryObjects(tree.Root(), kAdapter).empty());
    EXPECT_TRUE(QueryObjects(tree.Root(), kConfiguration).empty());
}

// Class names compare in any letter case, as WMI's do; other classes are
// refused and leave the caller's list alone.
TEST(MachineProviderClasses, MatchNamesInAnyCaseAndRefuseOthers) {
    MachineTree tree;
    AddInterface(tree, {"eth0", "2", "1", "02:fc:00:00:00:01", "0x1003", true});
    kelvo_com::MachineProvider provider(tree.Root());

    std::vector<kelvo_com::WmiObjectData> objects;
    EXPECT_EQ(provider.QueryClass("win32_NETWORKadapter", &objects), WBEM_S_NO_ERROR);
    EXPECT_EQ(objects.size(), 1u);

    for (const char* other : {"Win32_OperatingSystem", "Win32_NetworkAdapterX", "", "Win32_Network"}) {
        EXPECT_EQ(provider.QueryClass(other, &objects), WBEM_E_INVALID_CLASS) << other;
        EXPECT_EQ(objects.size(), 1u) << other;
    }
    EXPECT_EQ(provider.QueryClass(kAdapter, nullptr), WBEM_E_INVALID_PARAMETER);
}

// A root given with a trailing slash reads the same tree.
TEST(MachineProviderClasses, AcceptRootWithTrailingSlash) {
    MachineTree tree;
    AddInterface(tree, {"eth0", "2", "1", "02:fc:00:00:00:01", "0x1003", true});
    EXPECT_EQ(ShowAll(QueryObjects(tree.Root() + "/", kAdapter), "MACAddress"),
              (std::vector<std::string>{"02:FC:00:00:00:01"}));
}

}  // namespace
}  // namespace kelvo_test
