// A console reporter that also keeps each benchmark's time, so a benchmark
// program can print ratios after the table: the median when repetitions
// give one, else the single run's.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class MedianTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            if (run.error_occurred) continue;
            const bool bMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !bMedian) continue;
            double& nTime = m_times[{run.run_name.function_name, run.run_name.args}];
            if (bMedian || nTime == 0.0) nTime = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(reports);
    }

    // The time of the benchmark registered as `function` with the argument
    // text `args` ("" when it takes none), in its own unit; 0 when it did not run.
    double Time(const std::string& function, const std::string& args = "") const {
        const auto found = m_times.find({function, args});
        return found == m_times.end() ? 0.0 : found->second;
    }

private:
    std::map<std::pair<std::string, std::string>, double> m_times;
};

// Runs the registered benchmarks with a MedianTimeReporter and hands it to
// printRatios once they are done. The exit status for main.
template <typename TPrintRatios>
int RunBenchmarksAndPrintRatios(int argc, char** argv, TPrintRatios printRatios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
#ifndef __OPTIMIZE__
    std::printf("note: built without optimisation; configure with -DCMAKE_BUILD_TYPE=Release to measure\n");
#endif
    MedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
