#pragma once

// A console reporter that keeps each benchmark's real time per iteration,
// so a benchmark program can print the ratio of two of them at its end.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qkbench
{

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.iterations > 0)
                m_nanoseconds[run.benchmark_name()] = run.real_accumulated_time * 1e9 / run.iterations;
        ConsoleReporter::ReportRuns(runs);
    }
    // Nanoseconds per iteration of the named benchmark; 0 when it did not run.
    double nanoseconds(const std::string& name) const
    {
        const auto it = m_nanoseconds.find(name);
        return it == m_nanoseconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_nanoseconds;
};

} // namespace qkbench
