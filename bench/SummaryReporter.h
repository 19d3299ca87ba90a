// The console reporter, followed at the end of the run by a summary of the
// map against its peers: time ratios, unflatten cost per entry by size and
// order, and heap use per entry.
//
// It reads the benchmark names that MapTextBench registers:
//   <workload>/<operation>/<system>   workload param or 10k, operation flatten
//                                     or unflatten, system map, rapidjson or
//                                     nlohmann; <workload>/memcpy
//   scaling/<order>/<entries>/<system>  order key or reverse
// Medians are used when the run has repetitions, the single run otherwise.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(OutputOptions options);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // True when a benchmark reported an error (SkipWithError).
    bool hadErrors() const { return mHadErrors; }

private:
    struct Result {
        double nanoseconds = 0;  // real time per operation
        std::map<std::string, double> counters;
        bool median = false;
    };

    const Result* find(const std::string& name) const;
    void printSummary(std::ostream& out) const;

    std::map<std::string, Result> mResults;
    bool mHadErrors = false;
    int64_t mRepetitions = 1;
};

}  // namespace bench
