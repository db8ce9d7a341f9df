// cpuinfo read from procfs stops once every package is described; the
// packages come out as a whole read gives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/provider/cpu_info.h"

namespace {

using kelvo_com::CpuInfo;
using kelvo_com::CpuInfoParser;
using kelvo_com::Topology;

std::string Entry(int cpu, int package, const char* model) {
    return "processor\t: " + std::to_string(cpu) + "\nvendor_id\t: GenuineIntel\nphysical id\t: " +
           std::to_string(package) + "\nmodel name\t: " + model + "\nflags\t\t: fpu vme\n\n";
}

// Two packages of two logical processors each, listed as the kernel does.
const Topology kTwoPackages = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
const std::string kTwoPackagesText =
    Entry(0, 0, "First") + Entry(1, 0, "First") + Entry(2, 1, "Second") + Entry(3, 1, "Second");

struct Outcome {
    bool stoppedEarly;
    std::vector<long long> cpus;
};

// Feeds the text in pieces of the given size, as a reader of the file would.
Outcome Parse(const Topology& topology, const std::string& text, bool fromProcfs, size_t pieceSize) {
    CpuInfoParser parser(topology);
    bool more = true;
    for (size_t at = 0; at < text.size() && more; at += pieceSize) {
        more = parser.Feed(std::string_view(text).substr(at, pieceSize), fromProcfs);
    }
    if (more) parser.Finish();
    Outcome outcome{!more, {}};
    for (const auto& entry : parser.Info().cpus) outcome.cpus.push_back(entry.first);
    const CpuInfo& info = parser.Info();
    EXPECT_EQ("First", info.cpus.at(0).modelName.value_or("")) << "cpu0 always read";
    return outcome;
}

TEST(CpuInfoParserTest, StopsOnProcfsOnceEveryPackageIsDescribed) {
    for (size_t pieceSize : {size_t{7}, size_t{64}, kTwoPackagesText.size()}) {
        SCOPED_TRACE("pieces of " + std::to_string(pieceSize));
        const Outcome outcome = Parse(kTwoPackages, kTwoPackagesText, true, pieceSize);
        EXPECT_TRUE(outcome.stoppedEarly);
        // cpu2 describes the second package; its entry is known complete
        // when cpu3's begins, and nothing of cpu3 is kept.
        EXPECT_EQ(std::vector<long long>({0, 1, 2}), outcome.cpus);
    }
}

TEST(CpuInfoParserTest, ReadsEverythingWhenTheFileMayNotBeTheKernelsOwn) {
    struct Case {
        const char* name;
        Topology topology;
        std::string text;
        bool fromProcfs;
        std::vector<long long> cpus;
    };
    const Case cases[] = {
        {"a machine tree", kTwoPackages, kTwoPackagesText, false, {0, 1, 2, 3}},
        {"processors out of order", kTwoPackages,
         Entry(0, 0, "First") + Entry(2, 1, "Second") + Entry(1, 0, "First") + Entry(3, 1, "Second"), true,
         {0, 1, 2, 3}},
        {"a processor the topology lacks", {{0, 0}, {2, 1}},
         Entry(0, 0, "First") + Entry(1, 0, "First") + Entry(2, 1, "Second") + Entry(3, 1, "Second"), true,
         {0, 1, 2, 3}},
        {"a package the topology does not know", {{0, 0}, {1, 0}, {2, std::nullopt}, {3, 1}}, kTwoPackagesText,
         true, {0, 1, 2, 3}},
        {"a package never described", {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}, kTwoPackagesText, true,
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Parse(c.topology, c.text, c.fromProcfs, 16);
        EXPECT_FALSE(outcome.stoppedEarly);
        EXPECT_EQ(c.cpus, outcome.cpus);
    }
}

TEST(CpuInfoParserTest, APackageNeedsBothTextsBeforeTheReadingStops) {
    // Packages interleaved: cpu0 and cpu2 in the first, cpu1 and cpu3 in the
    // second. cpu0 gives no vendor, so the first package waits for cpu2.
    const Topology interleaved = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    const std::string text = "processor\t: 0\nmodel name\t: First\n\n" + Entry(1, 1, "Second") +
                             Entry(2, 0, "First") + Entry(3, 1, "Second");
    const Outcome outcome = Parse(interleaved, text, true, 32);
    EXPECT_TRUE(outcome.stoppedEarly);
    EXPECT_EQ(std::vector<long long>({0, 1, 2}), outcome.cpus);
}

}  // namespace
