#pragma once

// After the usual table, prints "ours / reference" for every benchmark named ".../<ours>" that has
// a ".../<reference>" twin, from the median of the repetitions when there are some.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ravu::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum class Time { cpu, real };  // real for work spread over threads the benchmark does not run on

    RatioReporter(const std::string& ours, const std::string& reference, Time time)
        : m_ours(std::string("/").append(ours)), m_reference(std::string("/").append(reference)), m_time(time) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            const std::string name = run.run_name.str();
            const double nanoseconds = m_time == Time::cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_times[name] = nanoseconds;
                m_haveMedian.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !m_haveMedian.contains(name)) {
                m_times[name] = nanoseconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        std::printf("\n%s / %s (%s time, in the table's unit):\n", m_ours.c_str() + 1, m_reference.c_str() + 1,
                    m_time == Time::cpu ? "CPU" : "real");
        for (const auto& [name, ours] : m_times) {
            const auto at = name.find(m_ours);
            if (at == std::string::npos) continue;
            const auto reference = m_times.find(std::string(name).replace(at, m_ours.size(), m_reference));
            if (reference == m_times.end()) continue;
            std::printf("  %-24s %12.1f vs %12.1f  ratio %.3f\n", name.substr(0, at).c_str(), ours, reference->second,
                        ours / reference->second);
        }
    }

private:
    std::string m_ours;
    std::string m_reference;
    Time m_time;
    std::map<std::string, double> m_times;
    std::set<std::string> m_haveMedian;
};

// The main() of a benchmark program that prints ratios.
inline int runWithRatios(int argc, char** argv, RatioReporter& reporter) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace ravu::bench
