/*
 * Gathers benchmark results while the console reporter prints them, then writes summary tables
 * once the run is over. ReportRuns reduces the runs to one Result per benchmark name in mResults,
 * a median where there is one; Finalize then calls printSummary, whose sections read that state
 * through find, timeRatio and counter. A missing figure travels as a negative number and is
 * printed as "-" or "not run", so a filtered run still gives a usable summary. The sections find
 * their data by names put together from fixed parts, such as "10k/unflatten/map", so renaming a
 * benchmark means changing the strings here as well.
 */
#include "SummaryReporter.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace bench {
namespace {

// A goal the build is held to: a figure of the run that must stay at most
// `limit`. The figure is the median time of `name` over that of `base`, or,
// when `counterName` is set, that counter of `name`.
struct Goal {
    // Compared with the reporter's mPlatform as exact text.
    const char* platform;  // the build it holds for; "" for every build
    const char* what;
    // A full benchmark name, workload included, as it is keyed in mResults.
    const char* name;
    // Not read when `counterName` is set; those rows leave it "".
    const char* base;
    const char* counterName;
    // Inclusive: a figure equal to the limit still passes.
    double limit;
};

// Ratio limits are map time over the other's time, so smaller is better: with a limit of 0.4, a
// map time of 300 ns against 1000 ns gives 0.30 and passes, while 500 ns gives 0.50 and fails.
constexpr Goal kGoals[] = {
    {"standin", "param unflatten / RapidJSON", "param/unflatten/map", "param/unflatten/rapidjson",
     nullptr, 1.0},
    {"standin", "10k unflatten / RapidJSON", "10k/unflatten/map", "10k/unflatten/rapidjson",
     nullptr, 1.2},
    {"standin", "param flatten / RapidJSON", "param/flatten/map", "param/flatten/rapidjson",
     nullptr, 0.4},
    {"standin", "10k flatten / RapidJSON", "10k/flatten/map", "10k/flatten/rapidjson", nullptr,
     0.4},
    {"standin", "10k heap bytes per entry", "10k/unflatten/map", "", "heap_bytes_per_entry", 140},
    {"standin", "param unflatten / floor", "param/unflatten/map", "param/unflatten/floor", nullptr,
     1.2},
    {"standin", "10k unflatten / floor", "10k/unflatten/map", "10k/unflatten/floor", nullptr, 1.2},
    {"standin", "param unflatten / by hand", "param/unflatten/map", "param/unflatten/byhand",
     nullptr, 0.85},
    {"standin", "10k unflatten / by hand", "10k/unflatten/map", "10k/unflatten/byhand", nullptr,
     0.85},
    {"system", "param flatten / RapidJSON", "param/flatten/map", "param/flatten/rapidjson", nullptr,
     0.4},
    {"system", "10k flatten / RapidJSON", "10k/flatten/map", "10k/flatten/rapidjson", nullptr, 0.4},
    {"system", "param unflatten / floor", "param/unflatten/map", "param/unflatten/floor", nullptr,
     1.25},
    {"system", "10k unflatten / floor", "10k/unflatten/map", "10k/unflatten/floor", nullptr, 1.25},
    {"system", "10k heap bytes per entry", "10k/unflatten/map", "", "heap_bytes_per_entry", 240},
    {"", "reverse / key order, 100000 entries", "scaling/reverse/100000/map",
     "scaling/key/100000/map", nullptr, 1.2},
};

// These are both name prefixes and column titles. printRatios has widths for its label and two
// workloads; a third column would fall back to printRow's default width.
constexpr const char* kWorkloads[] = {"param", "10k"};

// A row of the ratios table: the median time of <workload>/`name` over that
// of <workload>/`base`, for each workload.
struct RatioRow {
    // Only the label of the printed row; the lookup uses the two names below, with the workload
    // and a slash put in front.
    const char* what;
    const char* name;
    const char* base;
};

// The rows whose benchmarks are in the run are printed, in this order.
constexpr RatioRow kRatioRows[] = {
    {"flatten / RapidJSON writer", "flatten/map", "flatten/rapidjson"},
    {"unflatten / object floor", "unflatten/map", "unflatten/floor"},
    {"unflatten / RapidJSON parse", "unflatten/map", "unflatten/rapidjson"},
    {"unflatten / by hand (set)", "unflatten/map", "unflatten/byhand"},
    {"lookup / unflatten", "lookup/map", "unflatten/map"},
    {"lookup / simdjson lookup", "lookup/map", "lookup/simdjson"},
};

std::string formatTime(double ns) {
    char text[32];
    if (ns < 1e3) {
        std::snprintf(text, sizeof text, "%.1f ns", ns);
    } else if (ns < 1e6) {
        std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    }
    return text;
}

// `format` must hold exactly one conversion for a double. Output beyond 31 characters is cut off.
std::string formatNumber(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A ratio with two decimals, or "-" for an absent one (negative).
std::string formatRatio(double ratio) { return ratio < 0 ? "-" : formatNumber(ratio, "%.2f"); }

// Cells are left-aligned and parted by one space. A cell wider than its column is kept whole and
// pushes the rest of its row to the right; columns past the end of `widths` get 12.
void printRow(std::ostream& out, const std::vector<std::string>& cells,
              const std::vector<int>& widths) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string cell = cells[i];
        const int width = i < widths.size() ? widths[i] : 12;
        // The test also guards the subtraction, which is unsigned and would wrap to a huge count
        // for a cell longer than its column.
        if (static_cast<int>(cell.size()) < width) cell.append(width - cell.size(), ' ');
        line += cell;
        line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
}

}  // namespace

// `platform` selects the goals as well as appearing in the headings: it has to match the text in
// kGoals, or only the goals for every build are listed.
SummaryReporter::SummaryReporter(OutputOptions options, std::string platform, std::string allocator)
    : ConsoleReporter(options), mPlatform(std::move(platform)), mAllocator(std::move(allocator)) {}

// May be called many times in a run, so results build up across calls. With repetitions, a
// benchmark's plain runs and its aggregates end up under the same name, and the checks below
// decide which one stays.
void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // A failed run stores no figures, so it cannot distort a ratio; without another result
        // under its name, the benchmark counts as absent.
        if (run.error_occurred) {
            mHadErrors = true;
            continue;
        }
        const bool median = run.run_type == Run::RT_Aggregate;
        // Other aggregates, such as the mean and the standard deviation, must not overwrite the
        // median.
        if (median && run.aggregate_name != "median") continue;
        Result& result = mResults[run.run_name.function_name];
        // A stored median is not replaced by a plain run. Between two plain runs, or two medians,
        // the later one wins.
        if (result.median && !median) continue;
        result.median = median;
        // The multiplier is the number of units in a second, so this converts to nanoseconds
        // whatever unit the benchmark reports in: 2.5 us becomes 2.5 * 1e9 / 1e6 = 2500.
        result.nanoseconds =
            run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // The entry may hold counters of an earlier plain run; clearing keeps them from mixing
        // with those of the median.
        result.counters.clear();
        for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
        if (run.repetitions > mRepetitions) mRepetitions = run.repetitions;
    }
}

// The summary has to wait until here, because its ratios pair benchmarks that may be reported in
// different ReportRuns calls.
void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    printSummary(GetOutputStream());
}

// Null when nothing was stored under `name`. The pointer refers into mResults, which keeps
// ownership.
const SummaryReporter::Result* SummaryReporter::find(const std::string& name) const {
    const auto it = mResults.find(name);
    return it == mResults.end() ? nullptr : &it->second;
}

// Gives -1 when either result is absent or the base time is not positive, which also avoids a
// division by zero. Times of 300 ns and 250 ns give 1.2.
double SummaryReporter::timeRatio(const std::string& name, const std::string& base) const {
    const Result* r = find(name);
    const Result* b = find(base);
    if (!r || !b || b->nanoseconds <= 0) return -1;
    return r->nanoseconds / b->nanoseconds;
}

// Gives -1 when the benchmark or its counter is absent, so callers take a negative counter value
// as missing.
double SummaryReporter::counter(const std::string& name, const std::string& counterName) const {
    const Result* r = find(name);
    if (!r) return -1;
    const auto it = r->counters.find(counterName);
    return it == r->counters.end() ? -1 : it->second;
}

// The header and the goals are printed in any case; the sections between them leave out their
// headings when they have no rows.
void SummaryReporter::printSummary(std::ostream& out) const {
    printHeader(out);
    printRatios(out);
    printFlatten(out);
    printUnflatten(out);
    printScaling(out);
    printHeap(out);
    printGoals(out);
    out.flush();
}

void SummaryReporter::printHeader(std::ostream& out) const {
    out << "\nSummary of the " << mPlatform << " build, allocator " << mAllocator << "\n";
    out << "ratio = map time / other time, ";
    if (mRepetitions > 1) {
        out << "medians of " << mRepetitions << " repetitions\n";
    } else {
        out << "single runs (--benchmark_repetitions=N gives medians)\n";
    }
}

void SummaryReporter::printRatios(std::ostream& out) const {
    // The heading is held back until a row has something to show.
    bool header = false;
    const std::vector<int> widths = {30, 8, 8};
    for (const RatioRow& row : kRatioRows) {
        std::vector<std::string> cells = {row.what};
        bool any = false;
        for (const char* workload : kWorkloads) {
            const std::string stem = std::string(workload) + "/";
            const double ratio = timeRatio(stem + row.name, stem + row.base);
            // One workload with both times is enough to keep the row; the other then shows "-",
            // which keeps the columns in place.
            any = any || ratio >= 0;
            cells.push_back(formatRatio(ratio));
        }
        if (!any) continue;
        if (!header) {
            out << "\nratios (map time / baseline time)\n";
            std::vector<std::string> titles = {"figure"};
            titles.insert(titles.end(), std::begin(kWorkloads), std::end(kWorkloads));
            printRow(out, titles, widths);
            header = true;
        }
        printRow(out, cells, widths);
    }
}

// A workload gets a row only if its map benchmark ran, since the ratios are relative to that time.
// Missing peers leave "-" in their cells.
void SummaryReporter::printFlatten(std::ostream& out) const {
    const std::vector<int> widths = {9, 10, 10, 6, 10, 6, 10};
    bool header = false;
    for (const char* workload : kWorkloads) {
        const std::string stem = std::string(workload) + "/flatten/";
        const Result* map = find(stem + "map");
        if (!map) continue;
        if (!header) {
            out << "\nflatten\n";
            printRow(out, {"workload", "map", "rapidjson", "ratio", "nlohmann", "ratio", "memcpy"},
                     widths);
            header = true;
        }
        std::vector<std::string> row = {workload, formatTime(map->nanoseconds)};
        // The order must follow the titles above, as a peer fills two cells: its time and the
        // ratio of map time to it. Below 1.00 the map is the faster one.
        for (const char* peer : {"rapidjson", "nlohmann"}) {
            const Result* r = find(stem + peer);
            row.push_back(r ? formatTime(r->nanoseconds) : "-");
            row.push_back(formatRatio(timeRatio(stem + "map", stem + peer)));
        }
        // This name lies beside the "flatten/" group, not within it, so `stem` cannot be used.
        const Result* copy = find(std::string(workload) + "/memcpy");
        row.push_back(copy ? formatTime(copy->nanoseconds) : "-");
        printRow(out, row, widths);
    }
}

// Built like printFlatten, with five peers: the workload, the map time and two cells per peer make
// the 12 columns that the titles and `widths` must match.
void SummaryReporter::printUnflatten(std::ostream& out) const {
    const std::vector<int> widths = {9, 10, 10, 6, 10, 6, 10, 6, 10, 6, 10, 6};
    bool header = false;
    for (const char* workload : kWorkloads) {
        const std::string stem = std::string(workload) + "/unflatten/";
        const Result* map = find(stem + "map");
        if (!map) continue;
        if (!header) {
            out << "\nunflatten (floor: the object work alone, ObjectFloor.h; byhand: the same"
                   " map built through set(), ByHandMap.h)\n";
            printRow(out,
                     {"workload", "map", "rapidjson", "ratio", "simdjson", "ratio", "nlohmann",
                      "ratio", "floor", "ratio", "byhand", "ratio"},
                     widths);
            header = true;
        }
        std::vector<std::string> row = {workload, formatTime(map->nanoseconds)};
        for (const char* other : {"rapidjson", "simdjson", "nlohmann", "floor", "byhand"}) {
            const Result* r = find(stem + other);
            row.push_back(r ? formatTime(r->nanoseconds) : "-");
            row.push_back(formatRatio(timeRatio(stem + "map", stem + other)));
        }
        printRow(out, row, widths);
    }
}

// Unflatten cost per entry, by size and order of the entries in the text.
void SummaryReporter::printScaling(std::ostream& out) const {
    std::vector<long> sizes;
    for (const auto& [name, result] : mResults) {
        long entries = 0;
        // The scan alone would also accept "scaling/key/1000/rapidjson". Rebuilding the name and
        // comparing it whole leaves just the map benchmark, so a size is listed once. A size that
        // ran only in reverse order gets no row.
        if (std::sscanf(name.c_str(), "scaling/key/%ld/", &entries) == 1 &&
            name == "scaling/key/" + std::to_string(entries) + "/map") {
            sizes.push_back(entries);
        }
    }
    if (sizes.empty()) return;
    // Sorted as numbers, since as text 100000 would come before 2000.
    std::sort(sizes.begin(), sizes.end());
    out << "\nunflatten, ns per entry\n";
    const std::vector<int> widths = {9, 9, 9, 13, 10, 10, 15, 10, 10};
    printRow(out,
             {"entries", "map key", "reverse", "reverse/key", "rapidjson", "reverse",
              "map/rapidjson", "nlohmann", "reverse"},
             widths);
    for (long entries : sizes) {
        const std::string n = std::to_string(entries);
        std::vector<std::string> row = {n};
        for (const char* system : {"map", "rapidjson", "nlohmann"}) {
            for (const char* order : {"key", "reverse"}) {
                const Result* r = find(std::string("scaling/") + order + "/" + n + "/" + system);
                // The stored time covers the whole text, so it is divided by the entry count:
                // 2000000 ns for 10000 entries gives 200.0.
                row.push_back(r ? formatNumber(r->nanoseconds / entries, "%.1f") : "-");
            }
            // The ratio cells must be added right after the two times of their system to land
            // under their titles. The map's compares its two orders; RapidJSON's compares the
            // systems on key-ordered text; nlohmann has none.
            if (std::string(system) == "map") {
                row.push_back(formatRatio(
                    timeRatio("scaling/reverse/" + n + "/map", "scaling/key/" + n + "/map")));
            } else if (std::string(system) == "rapidjson") {
                row.push_back(formatRatio(
                    timeRatio("scaling/key/" + n + "/map", "scaling/key/" + n + "/rapidjson")));
            }
        }
        printRow(out, row, widths);
    }
}

// Heap held by one parsed result of the 10k workload.
void SummaryReporter::printHeap(std::ostream& out) const {
    const std::vector<int> widths = {10, 12, 18};
    bool header = false;
    for (const char* system : {"map", "floor", "rapidjson", "simdjson", "nlohmann"}) {
        const std::string name = std::string("10k/unflatten/") + system;
        const double bytes = counter(name, "heap_bytes_per_entry");
        // The byte counter decides whether a system is listed; a missing allocation counter only
        // puts "-" in its cell.
        if (bytes < 0) continue;
        if (!header) {
            out << "\nheap after parsing the 10k workload\n";
            printRow(out, {"system", "bytes/entry", "allocations/entry"}, widths);
            header = true;
        }
        const double allocations = counter(name, "allocations_per_entry");
        printRow(out,
                 {system, formatNumber(bytes, "%.1f"),
                  allocations < 0 ? "-" : formatNumber(allocations, "%.2f")},
                 widths);
    }
}

void SummaryReporter::printGoals(std::ostream& out) const {
    out << "\ngoals of the " << mPlatform << " build (at most)\n";
    const std::vector<int> widths = {38, 8, 8, 8};
    printRow(out, {"figure", "goal", "run", "verdict"}, widths);
    for (const Goal& goal : kGoals) {
        // An empty platform matches every build; other goals are skipped without a row.
        if (*goal.platform != '\0' && mPlatform != goal.platform) continue;
        const double value = goal.counterName ? counter(goal.name, goal.counterName)
                                              : timeRatio(goal.name, goal.base);
        // Counters get one decimal and ratios two, for goal and run alike, so that the columns
        // compare directly.
        const char* format = goal.counterName ? "%.1f" : "%.2f";
        // The verdict uses the unrounded value: against a goal of 1.20, a ratio of 1.204 is shown
        // as 1.20 but judged "NO". An absent figure is "not run" and must be tested first, as a
        // negative value would otherwise pass as below the limit.
        printRow(out,
                 {goal.what, formatNumber(goal.limit, format),
                  value < 0 ? "-" : formatNumber(value, format),
                  value < 0             ? "not run"
                  : value <= goal.limit ? "ok"
                                        : "NO"},
                 widths);
    }
}

}  // namespace bench
