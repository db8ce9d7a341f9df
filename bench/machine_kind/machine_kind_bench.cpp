// Times a whole KelvoGetMachineKind call on the live provider (COM set-up,
// the three WMI queries of the firmware's strings, the platform's file,
// CPUID and registry services, the copies) against ReadDirectMachineKind,
// the least reading of the same signals, and prints the ratio. Before
// timing, both must give the same answer on this machine, or the
// comparison would mean nothing. Measure in an optimised build
// (-DCMAKE_BUILD_TYPE=Release); under a changing load,
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
// compares like with like.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "bench/common/median_time_reporter.h"
#include "bench/machine_kind/direct_machine_kind.h"
#include "exports/kelvo.h"

namespace {

const char kExportName[] = "KelvoGetMachineKind";
const char kDirectName[] = "ReadDirectMachineKind";

struct KindBuffers {
    char virtualMachine[KELVO_KIND_SIZE];
    char container[KELVO_KIND_SIZE];
    unsigned flags;
};

int CallExport(KindBuffers* buffers) {
    KELVO_SIZE cbVirtualMachine = sizeof buffers->virtualMachine, cbContainer = sizeof buffers->container;
    return KelvoGetMachineKind(buffers->virtualMachine, &cbVirtualMachine, buffers->container, &cbContainer,
                               &buffers->flags);
}

void TimeExport(benchmark::State& state) {
    KindBuffers buffers;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CallExport(&buffers));
        benchmark::ClobberMemory();
    }
}

void TimeDirect(benchmark::State& state) {
    DirectMachineKind kind;
    for (auto _ : state) {
        ReadDirectMachineKind(&kind);
        benchmark::DoNotOptimize(kind);
        benchmark::ClobberMemory();
    }
}

bool SameAnswer() {
    KindBuffers buffers;
    const int nResult = CallExport(&buffers);
    if (nResult != KELVO_OK) {
        std::fprintf(stderr, "KelvoGetMachineKind gave %d\n", nResult);
        return false;
    }
    DirectMachineKind direct;
    ReadDirectMachineKind(&direct);
    const bool bUserNamespace = (buffers.flags & KELVO_KIND_USER_NAMESPACE) != 0;
    const bool bSyscallFilter = (buffers.flags & KELVO_KIND_SYSCALL_FILTER) != 0;
    if (direct.virtualMachine != buffers.virtualMachine || direct.container != buffers.container ||
        direct.userNamespace != bUserNamespace || direct.syscallFilter != bSyscallFilter) {
        std::fprintf(stderr, "KelvoGetMachineKind gives %s, %s, %d, %d; the least reading %s, %s, %d, %d\n",
                     buffers.virtualMachine, buffers.container, bUserNamespace, bSyscallFilter,
                     direct.virtualMachine.c_str(), direct.container.c_str(), direct.userNamespace,
                     direct.syscallFilter);
        return false;
    }
    std::printf("Virtual machine  %s\nContainer        %s\nUser namespace   %s\nSystem call filter %s\n",
                buffers.virtualMachine, buffers.container, bUserNamespace ? "yes" : "no",
                bSyscallFilter ? "yes" : "no");
    return true;
}

void PrintRatio(MedianTimeReporter& reporter) {
    const double nExport = reporter.Time(kExportName);
    const double nDirect = reporter.Time(kDirectName);
    if (nExport == 0.0 || nDirect == 0.0) return;
    char line[200];
    std::snprintf(line, sizeof line, "%s %.1f us / %s %.1f us = %.2fx (target at most 1.5x)\n", kExportName,
                  nExport, kDirectName, nDirect, nExport / nDirect);
    reporter.GetOutputStream() << line << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
    if (!SameAnswer()) return 1;
    benchmark::RegisterBenchmark(kExportName, TimeExport)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kDirectName, TimeDirect)->Unit(benchmark::kMicrosecond);
    return RunBenchmarksAndPrintRatios(argc, argv, PrintRatio);
}
