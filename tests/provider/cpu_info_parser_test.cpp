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

std::string ArmEntry(int cpu, const char* part) {
    return "processor\t: " + std::to_string(cpu) +
           "\nBogoMIPS\t: 50.00\nCPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x3\nCPU part\t: " +
           part + "\nCPU revision\t: 1\n\n";
}

// An arm64 entry has no name or vendor: its Main ID fields describe its
// package, and the reading of a one-package machine stops after cpu0.
TEST(CpuInfoParserTest, AnArmEntryDescribesItsPackage) {
    const Topology onePackage = {{0, 0}, {1, 0}, {2, 0}};
    const std::string text = ArmEntry(0, "0xd0c") + ArmEntry(1, "0xd0c") + ArmEntry(2, "0xd0c");
    CpuInfoParser parser(onePackage);
    EXPECT_FALSE(parser.Feed(text, true));
    ASSERT_EQ(1u, parser.Info().cpus.size());
    EXPECT_EQ("0xd0c", parser.Info().cpus.at(0).arm.part.value_or(""));
}

// The parser for one processor's entry stops on procfs at the next entry,
// and where that processor is missing, at the first entry past it; any
// other file, or entries not in rising order, are read whole.
TEST(CpuInfoParserTest, OneProcessorsEntryEndsTheReadingOnProcfs) {
    struct Case {
        const char* name;
        long long cpu;
        std::string text;
        bool fromProcfs;
        bool stoppedEarly;
        std::vector<long long> cpus;
    };
    const std::string three = ArmEntry(0, "0xd05") + ArmEntry(1, "0xd05") + ArmEntry(2, "0xd0b");
    const Case cases[] = {
        {"cpu0 on procfs", 0, three, true, true, {0}},
        {"cpu1 on procfs", 1, three, true, true, {0, 1}},
        {"cpu0 offline", 0, ArmEntry(1, "0xd05") + ArmEntry(2, "0xd0b"), true, true, {}},
        {"the last processor", 2, three, true, false, {0, 1, 2}},
        {"a machine tree", 0, three, false, false, {0, 1, 2}},
        {"not the kernel's order", 1, ArmEntry(0, "0xd05") + ArmEntry(0, "0xd05") + three, true, false, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t pieceSize : {size_t{5}, c.text.size()}) {
            CpuInfoParser parser(CpuInfoParser::OnlyProcessor{c.cpu});
            bool more = true;
            for (size_t at = 0; at < c.text.size() && more; at += pieceSize) {
                more = parser.Feed(std::string_view(c.text).substr(at, pieceSize), c.fromProcfs);
            }
            if (more) parser.Finish();
            EXPECT_EQ(c.stoppedEarly, !more);
            std::vector<long long> cpus;
            for (const auto& entry : parser.Info().cpus) cpus.push_back(entry.first);
            EXPECT_EQ(c.cpus, cpus);
            const auto wanted = parser.Info().cpus.find(c.cpu);
            if (wanted != parser.Info().cpus.end()) {
                EXPECT_TRUE(wanted->second.arm.Complete());
            }
        }
    }
}

}  // namespace
