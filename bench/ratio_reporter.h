#pragma once

// The console report of a benchmark program, followed by the ratio of each
// measured path to its floor (medians where the run repeats, else the mean).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace norva::bench {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Each pair names a benchmark and its floor, as registered.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : m_pairs(std::move(pairs))
    {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                Sum &s = m_sums[name];
                s.total += run.GetAdjustedRealTime();
                s.count += 1;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[path, floor] : m_pairs) {
            const double p = time(path);
            const double f = time(floor);
            if (p > 0 && f > 0)
                std::printf("ratio %s / %s: %.2fx (%.3f / %.3f)\n", path.c_str(), floor.c_str(), p / f, p, f);
        }
        std::fflush(stdout);
    }

private:
    struct Sum
    {
        double total = 0;
        int count = 0;
    };

    double time(const std::string &name) const
    {
        if (auto m = m_medians.find(name); m != m_medians.end())
            return m->second;
        if (auto s = m_sums.find(name); s != m_sums.end() && s->second.count > 0)
            return s->second.total / s->second.count;
        return 0;
    }

    std::vector<std::pair<std::string, std::string>> m_pairs;
    std::map<std::string, double> m_medians;
    std::map<std::string, Sum> m_sums;
};

} // namespace norva::bench
