// Times a whole GetHardwareIDA call on the live provider (COM set-up, the
// four WMI queries, the objects and their properties, Base64, the copies)
// against ReadDirectIdentity, the least reading of the raw facts the three
// texts carry, and prints GetHardwareIDA time / least reading time. The
// least reading runs twice, by full paths and through open folders; the
// faster of the two is the floor. Before timing, GetHardwareIDA's decoded
// texts must carry the facts each reading found on this machine (the same
// MAC, the same processor identifier, the disk identifier holding the
// disk's serial), or the comparison would mean nothing. Measure in an
// optimised build (-DCMAKE_BUILD_TYPE=Release); under a changing load,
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
        const int nResult = GetHardwareIDA(buffers.mac, buffers.processorId, buffers.diskDriveId);
        benchmark::DoNotOptimize(nResult);
        benchmark::ClobberMemory();
    }
}

void TimeDirect(benchmark::State& state, FileAccess access) {
    DirectIdentity identity;
    for (auto _ : state) {
        ReadDirectIdentity(access, &identity);
        benchmark::DoNotOptimize(identity);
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
    std::fprintf(stderr, "%s differs: GetHardwareIDA gives \"%s\", the least reading \"%s\"\n", pszWhat,
                 fromExport ? fromExport->c_str() : "(not Base64)", pszDirect);
    return false;
}

// The serial as an identifier field shows it: upper case, blanks and commas
// as '_'.
std::string SerialAsField(const char* pszSerial) {
    std::string field;
    for (const char* p = pszSerial; *p != '\0'; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == ' ' || c == '\t' || c == ',' || c == '\\' || static_cast<unsigned char>(c) >= 0x80) c = '_';
        field += c;
    }
    return field;
}

bool HoldsSerial(const std::optional<std::string>& diskDriveId, const char* pszSerial) {
    if (*pszSerial == '\0') {
        std::fprintf(stderr, "the last disk gives no serial to check its identifier by\n");
        return false;
    }
    if (diskDriveId && diskDriveId->find(SerialAsField(pszSerial)) != std::string::npos) return true;
    std::fprintf(stderr, "Disk drive ID \"%s\" does not hold the disk's serial \"%s\"\n",
                 diskDriveId ? diskDriveId->c_str() : "(not Base64)", pszSerial);
    return false;
}

// GetHardwareIDA's texts must carry the facts the least reading read, so
// that the reading is all the work the call cannot do without.
bool SameValues() {
    static ExportBuffers buffers;
    if (!GetHardwareIDA(buffers.mac, buffers.processorId, buffers.diskDriveId)) {
        std::fprintf(stderr, "GetHardwareIDA failed\n");
        return false;
    }
    const std::optional<std::string> processorId = Decoded(buffers.processorId);
    const std::optional<std::string> diskDriveId = Decoded(buffers.diskDriveId);
    DirectIdentity identity;
    for (FileAccess access : {FileAccess::FullPaths, FileAccess::OpenFolders}) {
        ReadDirectIdentity(access, &identity);
        bool bSame = Same("MAC", std::string(buffers.mac), identity.mac);
        bSame = Same("Processor ID", processorId, identity.processorId) && bSame;
        bSame = HoldsSerial(diskDriveId, identity.diskSerial) && bSame;
        if (!bSame) return false;
    }
    std::printf("MAC            %s\nProcessor ID   %s\nDisk drive ID  %s\n", buffers.mac, processorId->c_str(),
                diskDriveId->c_str());
    std::printf("Least reading  disk vendor \"%s\", model \"%s\", serial \"%s\"\n", identity.diskVendor,
                identity.diskModel, identity.diskSerial);
    return true;
}

// Shows the usual console report and keeps each benchmark's time per
// iteration (the median when repetitions are asked for).
void PrintRatios(MedianTimeReporter& reporter) {
    const double nExport = reporter.Time(kExportName);
    if (nExport == 0.0) return;
    const char* pszLeast = nullptr;
    double nLeast = 0.0;
    for (const char* pszDirect : {kFullPathsName, kOpenFoldersName}) {
        const double nDirect = reporter.Time(pszDirect);
        if (nDirect == 0.0) continue;
        if (pszLeast == nullptr || nDirect < nLeast) {
            pszLeast = pszDirect;
            nLeast = nDirect;
        }
        // Through the report's own stream, so that the lines come after the table.
        char line[200];
        std::snprintf(line, sizeof line, "%s %.1f us / %s %.1f us = %.2fx\n", kExportName, nExport, pszDirect,
                      nDirect, nExport / nDirect);
        reporter.GetOutputStream() << line;
    }
    if (pszLeast != nullptr) {
        char line[200];
        std::snprintf(line, sizeof line, "against the least reading (%s): %.2fx (target at most 1.5x)\n", pszLeast,
                      nExport / nLeast);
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
