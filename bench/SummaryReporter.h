// The console reporter, followed at the end of the run by a summary of the
// map against its peers: the map's ratios to its baselines, time ratios,
// unflatten cost per entry by size and order, heap use per entry, and the
// goals of the build.
//
// It reads the benchmark names that MapTextBench registers:
//   <workload>/flatten/<system>     workload param or 10k; system map,
//                                   rapidjson or nlohmann
//   <workload>/unflatten/<system>   system map, rapidjson, simdjson, nlohmann,
//                                   floor (the object floor, ObjectFloor.h) or
//                                   byhand (the map built through set(),
//                                   ByHandMap.h)
//   <workload>/lookup/<system>      the value at one key read from the text;
//                                   system map or simdjson (shown only when
//                                   the run has them)
//   <workload>/memcpy               the copy floor of writing
//   scaling/<order>/<entries>/<system>  order key or reverse
// Medians are used when the run has repetitions, the single run otherwise.
// Absent benchmarks (a filter, a build without simdjson) show as "-".
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // `platform` names the build ("standin" or "system"), which selects the
    // goals; `allocator` is printed as given.
    SummaryReporter(OutputOptions options, std::string platform, std::string allocator);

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
    // Time of `name` over time of `base`; negative when either is absent.
    double timeRatio(const std::string& name, const std::string& base) const;
    // The counter of `name`; negative when absent.
    double counter(const std::string& name, const std::string& counterName) const;

    void printSummary(std::ostream& out) const;
    void printHeader(std::ostream& out) const;
    // Per workload: flatten over RapidJSON's writer; unflatten over the
    // object floor, RapidJSON's parse and the map built by hand; lookup over
    // unflatten and over simdjson's lookup. A row whose benchmarks are absent
    // from the run is left out.
    void printRatios(std::ostream& out) const;
    void printFlatten(std::ostream& out) const;
    void printUnflatten(std::ostream& out) const;
    void printScaling(std::ostream& out) const;
    void printHeap(std::ostream& out) const;
    void printGoals(std::ostream& out) const;

    std::string mPlatform;
    std::string mAllocator;
    std::map<std::string, Result> mResults;
    bool mHadErrors = false;
    int64_t mRepetitions = 1;
};

}  // namespace bench
