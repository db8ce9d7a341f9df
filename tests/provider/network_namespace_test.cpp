// The network classes on a live kernel: a network namespace of the test's
// own with a bridge and its veth port, a veth pair whose addresses the
// kernel made up, and a veth pair with addresses set. The live provider runs
// inside the namespace (ip netns exec mounts the namespace's own sysfs), and
// its MAC and IPEnabled texts are checked against the rule and against what
// the kernel says of each interface. The fingerprint of kelvo-id in such a
// namespace differs from the host's in its MAC part alone. Where the machine
// allows no network namespace, or has no iproute2, the test says so and is
// skipped.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exports/kelvo.h"
#include "tests/harness/child_command.h"

namespace kelvo_test {
namespace {

// A network namespace that lives as long as the object, removed however
// the test ends.
class NetworkNamespace {
public:
    explicit NetworkNamespace(std::string name) : m_name(std::move(name)) {}
    ~NetworkNamespace() {
        if (m_made) RunCommand({"ip", "netns", "del", m_name});
    }
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;

    CommandResult Make() {
        CommandResult result = RunCommand({"ip", "netns", "add", m_name});
        m_made = result.status == 0;
        return result;
    }
    const std::string& Name() const { return m_name; }
    // ip with its objects in the namespace: "link add ...".
    CommandResult Ip(std::vector<std::string> args) const {
        args.insert(args.begin(), {"ip", "-netns", m_name});
        return RunCommand(args);
    }
    // A program run inside the namespace, with its own sysfs.
    CommandResult Exec(std::vector<std::string> args) const {
        args.insert(args.begin(), {"ip", "netns", "exec", m_name});
        return RunCommand(args);
    }

private:
    std::string m_name;
    bool m_made = false;
};

struct ProbedAdapter {
    std::string mac;
    std::string ipEnabled;
};

std::map<std::string, ProbedAdapter> ParseProbe(const std::string& output) {
    std::map<std::string, ProbedAdapter> adapters;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        ProbedAdapter adapter;
        if (std::getline(fields, name, '\t') && std::getline(fields, adapter.mac, '\t') &&
            std::getline(fields, adapter.ipEnabled)) {
            adapters[name] = adapter;
        }
    }
    return adapters;
}

TEST(NetworkNamespace, MapsPortsAndRandomAddressesOfALiveKernel) {
    if (!ProgramRuns("ip")) GTEST_SKIP() << "iproute2's ip is not installed";
    NetworkNamespace ns("kelvo-test-" + std::to_string(::getpid()));
    const CommandResult made = ns.Make();
    if (made.status != 0) GTEST_SKIP() << "this machine allows no network namespace here: " << made.output;

    const std::vector<std::vector<std::string>> setup = {
        {"link", "add", "br0", "address", "02:4b:00:00:00:01", "type", "bridge"},
        {"link", "add", "veth0", "type", "veth", "peer", "name", "veth1"},
        {"link", "set", "veth0", "master", "br0"},
        {"link", "add", "vset0", "address", "02:4b:00:00:00:10", "type", "veth", "peer", "name", "vset1", "address",
         "02:4b:00:00:00:11"},
    };
    for (const auto& step : setup) {
        const CommandResult done = ns.Ip(step);
        if (done.status != 0) GTEST_SKIP() << "this kernel makes no bridge or veth here: " << done.output;
    }
    for (const char* name : {"lo", "br0", "veth0", "veth1", "vset0", "vset1"}) {
        ASSERT_EQ(ns.Ip({"link", "set", name, "up"}).status, 0) << name;
    }

    const CommandResult probe = ns.Exec(BuiltProgram(KELVO_NETWORK_CLASS_PROBE));
    ASSERT_EQ(probe.status, 0) << probe.output;
    const std::map<std::string, ProbedAdapter> adapters = ParseProbe(probe.output);
    ASSERT_EQ(adapters.size(), 6u) << probe.output;

    // The rule, against what the kernel says of each interface: no address
    // where it made one up, no IP binding on a port.
    for (const auto& [name, adapter] : adapters) {
        SCOPED_TRACE(name);
        const CommandResult type = ns.Exec({"cat", "/sys/class/net/" + name + "/type"});
        const CommandResult assign = ns.Exec({"cat", "/sys/class/net/" + name + "/addr_assign_type"});
        const CommandResult master = ns.Exec({"test", "-e", "/sys/class/net/" + name + "/master"});
        ASSERT_EQ(type.status, 0);
        ASSERT_EQ(assign.status, 0);
        const bool random = assign.output == "1\n";
        if (type.output != "1\n" || random) {
            EXPECT_EQ(adapter.mac, "(null)");
        } else {
            EXPECT_NE(adapter.mac, "(null)");
        }
        EXPECT_EQ(adapter.ipEnabled, master.status == 0 ? "FALSE" : "TRUE");
    }

    // And what that comes to for this namespace.
    EXPECT_EQ(adapters.at("br0").mac, "02:4B:00:00:00:01");
    EXPECT_EQ(adapters.at("br0").ipEnabled, "TRUE");
    EXPECT_EQ(adapters.at("veth0").mac, "(null)");
    EXPECT_EQ(adapters.at("veth0").ipEnabled, "FALSE");
    EXPECT_EQ(adapters.at("veth1").mac, "(null)");
    EXPECT_EQ(adapters.at("vset0").mac, "02:4B:00:00:00:10");
    EXPECT_EQ(adapters.at("vset1").mac, "02:4B:00:00:00:11");
    EXPECT_EQ(adapters.at("lo").mac, "(null)");
}

// The fingerprint's text and kelvo-id's exit status, or a failed test.
std::string Fingerprint(const CommandResult& run) {
    EXPECT_EQ(run.status, 0) << run.output;
    std::string text = run.output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// The part of a text with this tag, ";m=..." up to the next part.
std::string Part(const std::string& text, char tag) {
    const size_t at = text.find(std::string(";") + tag + "=");
    if (at == std::string::npos) return "";
    return text.substr(at, text.find(';', at + 1) - at);
}

TEST(NetworkNamespace, MovesOnlyTheFingerprintsMacPart) {
    if (!ProgramRuns("ip")) GTEST_SKIP() << "iproute2's ip is not installed";
    NetworkNamespace ns("kelvo-fp-" + std::to_string(::getpid()));
    const CommandResult made = ns.Make();
    if (made.status != 0) GTEST_SKIP() << "this machine allows no network namespace here: " << made.output;
    const CommandResult pair = ns.Ip({"link", "add", "vfp0", "address", "02:4b:00:00:00:20", "type", "veth", "peer",
                                      "name", "vfp1", "address", "02:4b:00:00:00:21"});
    if (pair.status != 0) GTEST_SKIP() << "this kernel makes no veth here: " << pair.output;
    for (const char* name : {"lo", "vfp0", "vfp1"}) ASSERT_EQ(ns.Ip({"link", "set", name, "up"}).status, 0) << name;

    const std::string keyFile = testing::TempDir() + "kelvo-fp-key-" + std::to_string(::getpid());
    ASSERT_EQ(RunCommand({"sh", "-c", "printf 'namespace test key' > '" + keyFile + "'"}).status, 0);
    const std::vector<std::string> fingerprint = BuiltProgram(KELVO_ID_PROGRAM, {"--fingerprint", "--key-file", keyFile});
    const std::string host = Fingerprint(RunCommand(fingerprint));
    const std::string inside = Fingerprint(ns.Exec(fingerprint));
    std::remove(keyFile.c_str());

    // The namespace's two adapters, whose addresses are locally
    // administered, none of the host's.
    ASSERT_NE(Part(inside, 'l'), "") << inside;
    EXPECT_EQ(Part(inside, 'm'), "") << inside;
    EXPECT_EQ(std::count(inside.begin(), inside.end(), ','), 1) << inside;
    EXPECT_NE(Part(host, 'l'), Part(inside, 'l'));
    for (char tag : {'k', 'f', 'p', 'd', 's', 'o'}) EXPECT_EQ(Part(host, tag), Part(inside, tag)) << tag;

    unsigned present = 0, matched = 0;
    int verdict = -1;
    ASSERT_EQ(KelvoCompareFingerprints(host.c_str(), inside.c_str(), &present, &matched, &verdict), KELVO_OK);
    EXPECT_EQ(matched, present & ~(KELVO_PART_MAC | KELVO_PART_LOCAL_MAC)) << host << "\n" << inside;
    EXPECT_EQ(present & KELVO_PART_MAC, 0u);
    EXPECT_EQ((present & KELVO_PART_LOCAL_MAC) != 0, !Part(host, 'l').empty());
}

// How many down veth pairs stand beside the adapters that come and go, and
// how many lists are asked for meanwhile. The two are named so that the
// down ones come between them in a folder's order ("aa", "d0" to "e149",
// "zz"), as far apart as a reading of sysfs can take them.
constexpr int kDownPairs = 150;
constexpr int kChurnCalls = 1000;

// Adapters that come and go while the MAC list is read: one steady adapter
// S, many down ones, and a loop that brings A up, deletes B, brings B up
// and deletes A, so that S and A or B are up at every instant. Every list
// the exports give must be such a set; a list read piece by piece, with
// changes between the pieces, can give S alone, which never existed.
TEST(NetworkNamespace, AdaptersThatComeAndGoGiveOnlySetsThatExisted) {
    for (const char* program : {"ip", "sh"}) {
        if (!ProgramRuns(program)) GTEST_SKIP() << program << " is not installed";
    }
    NetworkNamespace ns("kelvo-churn-" + std::to_string(::getpid()));
    const CommandResult made = ns.Make();
    if (made.status != 0) GTEST_SKIP() << "this machine allows no network namespace here: " << made.output;
    const std::string batch = testing::TempDir() + "kelvo-churn-links-" + std::to_string(::getpid());
    {
        std::string commands = "link add S address 02:4b:00:00:00:05 type veth peer name S2\nlink set S up\n"
                               "link add zz address 02:4b:00:00:00:0b type veth peer name zz2\nlink set zz up\n";
        for (int i = 0; i < kDownPairs; ++i) {
            commands += "link add d" + std::to_string(i) + " type veth peer name e" + std::to_string(i) + "\n";
        }
        std::FILE* file = std::fopen(batch.c_str(), "w");
        ASSERT_NE(nullptr, file);
        std::fputs(commands.c_str(), file);
        std::fclose(file);
    }
    const CommandResult setUp = ns.Ip({"-batch", batch});
    std::remove(batch.c_str());
    if (setUp.status != 0) GTEST_SKIP() << "this kernel makes no veth here: " << setUp.output;

    const std::string ip = "ip -netns " + ns.Name() + " link ";
    const std::string loop =
        "while :; do " + ip + "add aa address 02:4b:00:00:00:0a type veth peer name aa2 && " + ip + "set aa up; " +
        ip + "del zz; " + ip + "add zz address 02:4b:00:00:00:0b type veth peer name zz2 && " + ip + "set zz up; " +
        ip + "del aa; done";
    BackgroundCommand churn({"sh", "-c", loop});
    ASSERT_TRUE(churn.Started());
    const CommandResult run = ns.Exec(BuiltProgram(KELVO_MAC_CHURN_PROBE, {std::to_string(kChurnCalls), "02:4B:00:00:00:05",
                                                                         "02:4B:00:00:00:0A", "02:4B:00:00:00:0B"}));
    churn.Stop();
    ASSERT_EQ(run.status, 0) << run.output;
    int possible = -1, impossible = -1, failed = -1;
    std::istringstream counts(run.output);
    ASSERT_TRUE(counts >> possible >> impossible >> failed) << run.output;
    std::printf("%d calls while adapters came and went: %d sets that existed, %d that never did, %d failed\n",
                kChurnCalls, possible, impossible, failed);
    EXPECT_EQ(impossible, 0) << run.output;
    EXPECT_EQ(failed, 0) << run.output;
    EXPECT_EQ(possible, kChurnCalls);
}

}  // namespace
}  // namespace kelvo_test
