// Times a whole GetHardwareIDA call on the live provider (COM set-up, the
// four WMI queries, the objects and their properties, Base64, the copies)
// against ReadDirectIdentity, which reads only the files the same three
// values need, and prints GetHardwareIDA time / direct time. Before timing,
// both must give the same values on this machine, or the comparison would
// mean nothing. Measure in an optimised build (-DCMAKE_BUILD_TYPE=Release).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "bench/hardware_id/direct_identity.h"
#include "exports/kelvo.h"
#include "tools/base64_text.h"

namespace {

const char kExportName[] = "GetHardwareIDA";
const char kDirectName[] = "ReadDirectIdentity";

// Big enough for any identifier of this machine with its line feeds.
constexpr std::size_t kBufferSize = 4096;

struct ExportBuffers {
    char mac[kBufferSize];
    char processorId[kBufferSize];
    char diskDriveId[kBufferSize];
};

void TimeExport(benchmark::State& state) {
    ExportBuffers buffers;
    for (auto _ : state) {
        const BOOL bOk = GetHardwareIDA(buffers.mac, buffers.processorId, buffers.diskDriveId);
        benchmark::DoNotOptimize(bOk);
        benchmark::ClobberMemory();
    }
}

void TimeDirect(benchmark::State& state) {
    DirectIdentity identity;
    for (auto _ : state) {
        const bool bOk = ReadDirectIdentity(&identity);
        benchmark::DoNotOptimize(bOk);
        benchmark::ClobberMemory();
    }
}

// The plain text of one of GetHardwareIDA's Base64 outputs; empty stays
// empty (a value the machine does not give).
std::optional<std::string> Decoded(const char* pszBase64) {
    if (*pszBase64 == '\0') return std::string();
    return kelvo_id::DecodeBase64(pszBase64);
}

bool Same(const char* pszWhat, const std::optional<std::string>& fromExport, const char* pszDirect) {
    if (fromExport && *fromExport == pszDirect) {
        std::printf("%-14s %s\n", pszWhat, pszDirect);
        return true;
    }
    std::fprintf(stderr, "%s differs: GetHardwareIDA gives \"%s\", the direct reading \"%s\"\n", pszWhat,
                 fromExport ? fromExport->c_str() : "(not Base64)", pszDirect);
    return false;
}

// Both ways must give the same three values, so that the direct reading did
// the whole work.
bool SameValues() {
    static ExportBuffers buffers;
    if (!GetHardwareIDA(buffers.mac, buffers.processorId, buffers.diskDriveId)) {
        std::fprintf(stderr, "GetHardwareIDA failed\n");
        return false;
    }
    DirectIdentity identity;
    if (!ReadDirectIdentity(&identity)) {
        std::fprintf(stderr, "the direct reading's disk identifier does not fit its buffer\n");
        return false;
    }
    bool bSame = Same("MAC", std::string(buffers.mac), identity.mac);
    bSame = Same("Processor ID", Decoded(buffers.processorId), identity.processorId) && bSame;
    bSame = Same("Disk drive ID", Decoded(buffers.diskDriveId), identity.diskDriveId) && bSame;
    return bSame;
}

// Shows the usual console report and keeps each benchmark's time per
// iteration (the median when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.error_occurred) continue;
            const bool bMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !bMedian) continue;
            double& nTime = m_times[run.run_name.function_name];
            if (bMedian || nTime == 0.0) nTime = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(reports);
    }

    void PrintRatio() const {
        const auto exported = m_times.find(kExportName);
        const auto direct = m_times.find(kDirectName);
        if (exported == m_times.end() || direct == m_times.end()) return;
        // Through the report's own stream, so that the line comes after the
        // table.
        char line[160];
        std::snprintf(line, sizeof line, "\n%s %.1f us, %s %.1f us: %.2fx (target at most 2x)\n", kExportName,
                      exported->second, kDirectName, direct->second, exported->second / direct->second);
        GetOutputStream() << line << std::flush;
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    if (!SameValues()) return 1;
    benchmark::RegisterBenchmark(kExportName, TimeExport)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kDirectName, TimeDirect)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#ifndef __OPTIMIZE__
    std::printf("note: built without optimisation; configure with -DCMAKE_BUILD_TYPE=Release to measure\n");
#endif
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
