// Times a whole GetHardwareIDA call on the live provider (COM set-up, the
// four WMI queries, the objects and their properties, Base64, the copies)
// against ReadDirectIdentity, which reads only the files the same three
// values need, and prints GetHardwareIDA time / direct time. The direct
// reading runs twice: by full paths (the plain limit) and through open
// folders (the limit for the provider's own way of reaching files). Before
// timing, every reading must give the values GetHardwareIDA gives on this
// machine, or the comparison would mean nothing. Measure in an optimised
// build (-DCMAKE_BUILD_TYPE=Release); under a changing load,
// --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true
// compares like with like.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bench/common/median_time_reporter.h"
#include "bench/hardware_id/direct_identity.h"
#include "exports/kelvo.h"
#include "tools/base64_text.h"

namespace {

const char kExportName[] = "GetHardwareIDA";
const char kFullPathsName[] = "ReadDirectIdentity/FullPaths";
const char kOpenFoldersName[] = "ReadDirectIdentity/OpenFolders";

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

void TimeDirect(benchmark::State& state, FileAccess access) {
    DirectIdentity identity;
    for (auto _ : state) {
        const bool bOk = ReadDirectIdentity(access, &identity);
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
    if (fromExport && *fromExport == pszDirect) return true;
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
    const std::optional<std::string> processorId = Decoded(buffers.processorId);
    const std::optional<std::string> diskDriveId = Decoded(buffers.diskDriveId);
    for (FileAccess access : {FileAccess::FullPaths, FileAccess::OpenFolders}) {
        DirectIdentity identity;
        if (!ReadDirectIdentity(access, &identity)) {
            std::fprintf(stderr, "the direct reading's disk identifier does not fit its buffer\n");
            return false;
        }
        bool bSame = Same("MAC", std::string(buffers.mac), identity.mac);
        bSame = Same("Processor ID", processorId, identity.processorId) && bSame;
        bSame = Same("Disk drive ID", diskDriveId, identity.diskDriveId) && bSame;
        if (!bSame) return false;
    }
    std::printf("MAC            %s\nProcessor ID   %s\nDisk drive ID  %s\n", buffers.mac, processorId->c_str(),
                diskDriveId->c_str());
    return true;
}

// Shows the usual console report and keeps each benchmark's time per
// iteration (the median when repetitions are asked for).
void PrintRatios(MedianTimeReporter& reporter) {
    const double nExport = reporter.Time(kExportName);
    if (nExport == 0.0) return;
    for (const char* pszDirect : {kFullPathsName, kOpenFoldersName}) {
        const double nDirect = reporter.Time(pszDirect);
        if (nDirect == 0.0) continue;
        // Through the report's own stream, so that the lines come after the table.
        char line[200];
        std::snprintf(line, sizeof line, "%s %.1f us / %s %.1f us = %.2fx (target at most 2x)\n", kExportName,
                      nExport, pszDirect, nDirect, nExport / nDirect);
        reporter.GetOutputStream() << line;
    }
    reporter.GetOutputStream() << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
    if (!SameValues()) return 1;
    benchmark::RegisterBenchmark(kExportName, TimeExport)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kFullPathsName, TimeDirect, FileAccess::FullPaths)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kOpenFoldersName, TimeDirect, FileAccess::OpenFolders)
        ->Unit(benchmark::kMicrosecond);
    return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
