// The library's identity on machine trees, through the whole stack: the
// exports, one WMI connection of the stand-in, and the machine provider
// answering from the tree. Which adapters qualify follows from the
// provider's mapping of ports, random addresses and the one reading of the
// interfaces per connection.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exports/kelvo.h"
#include "platform/com/wbem_interfaces.h"
#include "platform/provider/machine_provider.h"
#include "tests/fakes/scripted_provider.h"
#include "tests/provider/machine_tree.h"

namespace kelvo_test {
namespace {

struct Nic {
    std::string name;
    int ifindex;
    std::string address;
    std::string addrAssignType;  // NET_ADDR_*
    bool up;
    std::string master;  // empty: no port
};

void AddNic(MachineTree& tree, const Nic& nic) {
    const std::string folder = "sys/devices/virtual/net/" + nic.name;
    tree.Folder(folder);
    tree.Link("sys/class/net/" + nic.name, "../../devices/virtual/net/" + nic.name);
    tree.File(folder + "/ifindex", std::to_string(nic.ifindex) + "\n");
    tree.File(folder + "/type", "1\n");
    tree.File(folder + "/address", nic.address + "\n");
    tree.File(folder + "/addr_assign_type", nic.addrAssignType + "\n");
    tree.File(folder + "/flags", nic.up ? "0x1003\n" : "0x1002\n");
    if (!nic.master.empty()) tree.Link(folder + "/master", "../" + nic.master);
}

std::string MacList() {
    std::vector<char> list(4096, '\x7f');
    EXPECT_TRUE(GetMacID(list.data()));
    return list.data();
}

std::string FirstMac() {
    std::vector<char> mac(4096), processor(4096), disk(4096);
    EXPECT_TRUE(GetHardwareIDA(mac.data(), processor.data(), disk.data()));
    return mac.data();
}

// A machine's interfaces, and what the library reports for them: every
// qualifying MAC (GetMacID) and the first (GetHardwareIDA).
struct IdentityCase {
    const char* what;
    std::vector<Nic> nics;
    const char* macList;
    const char* firstMac;
};

void PrintTo(const IdentityCase& c, std::ostream* out) { *out << c.what; }

class MachineIdentityKinds : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(MachineIdentityKinds, ReportTheQualifyingAdapters) {
    MachineTree tree;
    for (const Nic& nic : GetParam().nics) AddNic(tree, nic);
    kelvo_com::MachineProvider provider(tree.Root());
    ScopedProviderInstall install(provider);
    EXPECT_EQ(MacList(), GetParam().macList);
    EXPECT_EQ(FirstMac(), GetParam().firstMac);
}

const IdentityCase kIdentityCases[] = {
    // The same address once: a bridge with the address it was given
    // qualifies, its ports (one of which it shares the address with) do not.
    {"bridge and its ports",
     {{"eth0", 2, "02:fc:00:00:00:01", "0", true, "br0"},
      {"br0", 3, "02:fc:00:00:00:01", "3", true, ""},
      {"veth0", 4, "3a:9e:15:c2:7d:01", "1", true, "br0"}},
     "02:FC:00:00:00:01", "02:FC:00:00:00:01"},
    // A bond takes its first slave's address (stolen); the slaves are ports.
    {"bond and its slaves",
     {{"eth0", 2, "02:fc:00:00:00:0a", "0", true, "bond0"},
      {"eth1", 3, "02:fc:00:00:00:0b", "0", true, "bond0"},
      {"bond0", 4, "02:fc:00:00:00:0a", "2", true, ""},
      {"eth2", 5, "02:fc:00:00:00:0c", "0", true, ""}},
     "02:FC:00:00:00:0A;;;02:FC:00:00:00:0C", "02:FC:00:00:00:0A"},
    // Interfaces whose addresses the kernel made up (ifb, veth) come before
    // eth0 by index and are up: still eth0 is the machine's first MAC.
    {"random addresses before eth0",
     {{"ifb0", 2, "22:ef:2e:12:13:e3", "1", true, ""},
      {"ifb1", 3, "0a:e4:5d:e6:f0:22", "1", true, ""},
      {"eth0", 4, "02:fc:00:00:00:01", "0", true, ""}},
     "02:FC:00:00:00:01", "02:FC:00:00:00:01"},
    // Two adapters with one address (a VLAN interface takes its parent's,
    // stolen): both stay in the list, as Windows lists every adapter's.
    {"two adapters with one address",
     {{"eth0", 2, "02:fc:00:00:00:01", "0", true, ""},
      {"eth0.10", 3, "02:fc:00:00:00:01", "2", true, ""}},
     "02:FC:00:00:00:01;;;02:FC:00:00:00:01", "02:FC:00:00:00:01"},
};

INSTANTIATE_TEST_SUITE_P(MachineIdentity, MachineIdentityKinds, ::testing::ValuesIn(kIdentityCases),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p) {
                                 name += (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') ? *p : '_';
                             }
                             return name;
                         });

// The machine provider with one interface taken away between the two
// network queries of each connection: after the configurations were
// listed, before the adapters are.
class RemovingBetweenQueries : public kelvo_com::WmiProvider {
public:
    RemovingBetweenQueries(MachineTree& tree, std::string name)
        : m_tree(tree), m_name(std::move(name)), m_inner(tree.Root()) {}

    HRESULT QueryClass(const std::string& className, std::vector<kelvo_com::WmiObjectData>* objects) override {
        return m_inner.QueryClass(className, objects);
    }
    bool WatchesSteps() const override { return false; }
    std::unique_ptr<kelvo_com::WmiProviderConnection> OpenConnection() override {
        return std::make_unique<Connection>(*this, m_inner.OpenConnection());
    }

private:
    class Connection : public kelvo_com::WmiProviderConnection {
    public:
        Connection(RemovingBetweenQueries& owner, std::unique_ptr<kelvo_com::WmiProviderConnection> inner)
            : m_owner(owner), m_inner(std::move(inner)) {}
        HRESULT QueryClass(const std::string& className, std::vector<kelvo_com::WmiObjectData>* objects) override {
            if (className == "Win32_NetworkAdapter") m_owner.m_tree.Remove("sys/class/net/" + m_owner.m_name);
            return m_inner->QueryClass(className, objects);
        }

    private:
        RemovingBetweenQueries& m_owner;
        std::unique_ptr<kelvo_com::WmiProviderConnection> m_inner;
    };

    MachineTree& m_tree;
    std::string m_name;
    kelvo_com::MachineProvider m_inner;
};

// eth0 is down and goes away between the queries. Read twice, eth1 would
// take eth0's configuration and eth2 eth1's: eth1 dropped, the list shifted.
TEST(MachineIdentity, KeepsThePairingWhenAnInterfaceGoesBetweenTheQueries) {
    MachineTree tree;
    AddNic(tree, {"eth0", 2, "02:fc:00:00:00:01", "0", false, ""});
    AddNic(tree, {"eth1", 3, "02:fc:00:00:00:02", "0", true, ""});
    AddNic(tree, {"eth2", 4, "02:fc:00:00:00:03", "0", true, ""});
    RemovingBetweenQueries provider(tree, "eth0");
    ScopedProviderInstall install(provider);
    EXPECT_EQ(MacList(), "02:FC:00:00:00:02;;;02:FC:00:00:00:03");
}

}  // namespace
}  // namespace kelvo_test
