#include "SummaryReporter.h"

#include <algorithm>
#include <cstdio>

namespace bench {
namespace {

// The goals the map is held to: its median time over the peer's.
constexpr double kGoalVsRapidjson = 1.0;      // below
constexpr double kGoalVsNlohmann = 0.2;       // below
constexpr double kGoalReverseOverKey = 1.2;   // at most, at the largest size
constexpr double kGoalHeapVsRapidjson = 2.0;  // at most
constexpr double kGoalHeapVsNlohmann = 1.0;   // below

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

std::string formatNumber(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "0.85 ok" or "1.30 NO" against a goal the ratio must stay below (or at most
// reach, when `inclusive`).
std::string verdict(double ratio, double goal, bool inclusive) {
    const bool met = inclusive ? ratio <= goal : ratio < goal;
    return formatNumber(ratio, "%.2f") + (met ? " ok" : " NO");
}

void printRow(std::ostream& out, const std::vector<std::string>& cells,
              const std::vector<int>& widths) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        std::string cell = cells[i];
        const int width = i < widths.size() ? widths[i] : 12;
        if (static_cast<int>(cell.size()) < width) cell.append(width - cell.size(), ' ');
        line += cell;
        line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
}

}  // namespace

SummaryReporter::SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) {
            mHadErrors = true;
            continue;
        }
        const bool median = run.run_type == Run::RT_Aggregate;
        if (median && run.aggregate_name != "median") continue;
        Result& result = mResults[run.run_name.function_name];
        if (result.median && !median) continue;
        result.median = median;
        result.nanoseconds =
            run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        result.counters.clear();
        for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
        if (run.repetitions > mRepetitions) mRepetitions = run.repetitions;
    }
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    printSummary(GetOutputStream());
}

const SummaryReporter::Result* SummaryReporter::find(const std::string& name) const {
    const auto it = mResults.find(name);
    return it == mResults.end() ? nullptr : &it->second;
}

void SummaryReporter::printSummary(std::ostream& out) const {
    out << "\nSummary: ratio = map time / peer time, ";
    if (mRepetitions > 1) {
        out << "medians of " << mRepetitions << " repetitions\n";
    } else {
        out << "single runs (--benchmark_repetitions=N gives medians)\n";
    }

    const std::vector<int> widths = {18, 10, 10, 9, 10, 9, 10};
    bool header = false;
    for (const char* workload : {"param", "10k"}) {
        for (const char* operation : {"flatten", "unflatten"}) {
            const std::string stem = std::string(workload) + "/" + operation + "/";
            const Result* map = find(stem + "map");
            const Result* rapidjson = find(stem + "rapidjson");
            const Result* nlohmann = find(stem + "nlohmann");
            const Result* floor = find(std::string(workload) + "/memcpy");
            if (!map || (!rapidjson && !nlohmann)) continue;
            if (!header) {
                out << '\n';
                printRow(out, {"", "map", "rapidjson", "ratio<1.0", "nlohmann", "ratio<0.2",
                               "memcpy"}, widths);
                header = true;
            }
            std::vector<std::string> row = {std::string(workload) + " " + operation,
                                            formatTime(map->nanoseconds)};
            row.push_back(rapidjson ? formatTime(rapidjson->nanoseconds) : "-");
            row.push_back(rapidjson ? verdict(map->nanoseconds / rapidjson->nanoseconds,
                                              kGoalVsRapidjson, false)
                                    : "-");
            row.push_back(nlohmann ? formatTime(nlohmann->nanoseconds) : "-");
            row.push_back(nlohmann ? verdict(map->nanoseconds / nlohmann->nanoseconds,
                                             kGoalVsNlohmann, false)
                                   : "-");
            row.push_back(floor ? formatTime(floor->nanoseconds) : "-");
            printRow(out, row, widths);
        }
    }

    // Unflatten cost per entry, by size and order of the entries in the text.
    std::vector<long> sizes;
    for (const auto& [name, result] : mResults) {
        long entries = 0;
        if (std::sscanf(name.c_str(), "scaling/key/%ld/", &entries) == 1 &&
            name == "scaling/key/" + std::to_string(entries) + "/map") {
            sizes.push_back(entries);
        }
    }
    std::sort(sizes.begin(), sizes.end());
    if (!sizes.empty()) {
        out << "\nunflatten, ns per entry\n";
        const std::vector<int> scalingWidths = {9, 9, 9, 13, 10, 10, 10, 10};
        printRow(out, {"entries", "map key", "reverse", "reverse/key", "rapidjson", "reverse",
                       "nlohmann", "reverse"}, scalingWidths);
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::string n = std::to_string(sizes[i]);
            std::vector<std::string> row = {n};
            double mapKey = 0;
            for (const char* system : {"map", "rapidjson", "nlohmann"}) {
                for (const char* order : {"key", "reverse"}) {
                    const Result* r =
                        find(std::string("scaling/") + order + "/" + n + "/" + system);
                    const double perEntry = r ? r->nanoseconds / sizes[i] : 0;
                    row.push_back(r ? formatNumber(perEntry, "%.1f") : "-");
                    if (std::string(system) != "map") continue;
                    if (std::string(order) == "key") {
                        mapKey = perEntry;
                    } else if (r && mapKey > 0) {
                        // The goal holds at the largest size; smaller ones are shown plain.
                        const double ratio = perEntry / mapKey;
                        row.push_back(i + 1 == sizes.size()
                                          ? verdict(ratio, kGoalReverseOverKey, true)
                                          : formatNumber(ratio, "%.2f"));
                    } else {
                        row.push_back("-");
                    }
                }
            }
            printRow(out, row, scalingWidths);
        }
        out << "goal: reverse/key <= 1.2 at " << sizes.back() << " entries\n";
    }

    // Heap use after parsing the 10k workload.
    const Result* heap[3] = {find("10k/unflatten/map"), find("10k/unflatten/rapidjson"),
                             find("10k/unflatten/nlohmann")};
    const char* names[3] = {"map", "rapidjson", "nlohmann"};
    double bytes[3] = {0, 0, 0};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        if (!heap[i]) continue;
        const auto it = heap[i]->counters.find("heap_bytes_per_entry");
        if (it == heap[i]->counters.end()) continue;
        if (!any) {
            out << "\nheap after parsing the 10k workload\n";
            printRow(out, {"system", "bytes/entry", "allocations/entry"}, {10, 12, 18});
            any = true;
        }
        bytes[i] = it->second;
        const auto allocations = heap[i]->counters.find("allocations_per_entry");
        printRow(out,
                 {names[i], formatNumber(bytes[i], "%.1f"),
                  allocations == heap[i]->counters.end()
                      ? "-"
                      : formatNumber(allocations->second, "%.2f")},
                 {10, 12, 18});
    }
    if (bytes[0] > 0 && bytes[1] > 0) {
        out << "map / rapidjson: " << verdict(bytes[0] / bytes[1], kGoalHeapVsRapidjson, true)
            << " (<=2.0)\n";
    }
    if (bytes[0] > 0 && bytes[2] > 0) {
        out << "map / nlohmann:  " << verdict(bytes[0] / bytes[2], kGoalHeapVsNlohmann, false)
            << " (<1.0)\n";
    }
    out.flush();
}

}  // namespace bench
