#pragma once

// Benchmarks come in pairs, "<case>/ours" and "<case>/reference" (or other role names) with the
// same arguments: our code and the plain library doing the same work, measured in the same run.
// After the usual table this prints, for each pair, both times and ours over the reference's, in
// real time and in CPU time (the whole process's CPU where a benchmark measures it), from the
// medians when repeated.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace ravu::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string ours = "ours", std::string reference = "reference")
        // Appended rather than "/" + name: GCC 12 warns falsely (-Wrestrict) on the latter.
        : m_ours(std::string("/").append(ours)), m_reference(std::string("/").append(reference)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (!median && run.run_type != Run::RT_Iteration)) continue;
            Times& times = m_times[{run.run_name.function_name, run.run_name.args}];
            if (times.fromMedian && !median) continue;  // a repetition after the median was seen
            times = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime(), median,
                     benchmark::GetTimeUnitString(run.time_unit),
                     run.run_name.time_type.find("manual_time") != std::string::npos};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\n%s / %s (median of the repetitions where repeated):\n", m_ours.c_str() + 1,
                    m_reference.c_str() + 1);
        for (const auto& [key, ours] : m_times) {
            const auto& [name, args] = key;
            const auto at = name.rfind(m_ours);
            if (at == std::string::npos || at + m_ours.size() != name.size()) continue;
            const auto reference = m_times.find({name.substr(0, at) + m_reference, args});
            if (reference == m_times.end()) continue;
            const Times& theirs = reference->second;
            const std::string label = name.substr(0, at) + (args.empty() ? "" : "/" + args);
            if (ours.manual) {
                std::printf("  %-28s %10.3f vs %10.3f %-2s ratio %.3f\n", label.c_str(), ours.real, theirs.real,
                            ours.unit, ours.real / theirs.real);
                continue;
            }
            std::printf("  %-28s real %10.3f vs %10.3f %-2s ratio %.3f | cpu %10.3f vs %10.3f %-2s ratio %.3f\n",
                        label.c_str(), ours.real, theirs.real, ours.unit, ours.real / theirs.real, ours.cpu, theirs.cpu,
                        ours.unit, ours.cpu / theirs.cpu);
        }
    }

private:
    struct Times {
        double real = 0;
        double cpu = 0;
        bool fromMedian = false;
        const char* unit = "";
        bool manual = false;  // the benchmark timed itself: its time is all there is to compare
    };
    std::string m_ours;
    std::string m_reference;
    std::map<std::pair<std::string, std::string>, Times> m_times;
};

// In place of BENCHMARK_MAIN().
inline int runWithRatios(int argc, char** argv, RatioReporter reporter = RatioReporter()) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace ravu::bench
