// The figures of one benchmark run, kept by benchmark name for the ratio lines a program prints
// after the run (this machine is shared, so only figures of the same run are compared): each
// benchmark's real time per iteration and the values of its counters. A run with repetitions
// gives the median of its repetitions.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace benchfig {

class RunFigures : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median)
                continue;
            // The median is reported after the benchmark's last repetition and stays.
            const std::string name = median ? r.run_name.str() : r.benchmark_name();
            if (!median && medians_.count(name))
                continue;
            if (median)
                medians_.insert(name);
            times_[name] = r.GetAdjustedRealTime();
            for (const auto& [counter, value] : r.counters)
                counters_[counter][name] = value.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The benchmark's time per iteration in its own unit; 0 when it did not run.
    double Time(const std::string& benchmark) const {
        const auto it = times_.find(benchmark);
        return it == times_.end() ? 0.0 : it->second;
    }
    // The counter's value (a rate for kIsRate counters) in the benchmark's run; 0 when missing.
    double Counter(const std::string& counter, const std::string& benchmark) const {
        const auto c = counters_.find(counter);
        if (c == counters_.end())
            return 0.0;
        const auto it = c->second.find(benchmark);
        return it == c->second.end() ? 0.0 : it->second;
    }

private:
    std::set<std::string> medians_;
    std::map<std::string, double> times_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace benchfig
