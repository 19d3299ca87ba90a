// HostileShapesBench: the heap one unflatten() holds, per byte of text, for
// the shapes of text that cost the reader the most heap per byte: empty maps
// in map arrays, empty array elements, tiny entries, deep nesting. Each is
// read at 1 MiB and 8 MiB; the counter heap_per_text_byte is the heap the map
// holds after the read (usable sizes, HeapCounter.h) over the text's length.
// The library's bound is FlattenableMap::kHeapBytesPerTextByte (32) plus a
// constant; the counter within_bound is 1 when the figure keeps it. Each read
// writes its few log lines (at most FlattenableMap::kMaxLogLines and two
// more) to standard error.
//
//   HostileShapesBench [--benchmark_filter=...]
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <FlattenableMap.h>
#include <utils/String8.h>

#include "HeapCounter.h"

namespace {

using android::FlattenableMap;
using android::sp;
using android::String8;

// Repeats `unit` after `head` until the text holds `bytes` bytes, then
// appends `tail`.
std::string repeated(const std::string& head, const std::string& unit, const std::string& tail,
                     size_t bytes) {
    std::string text = head;
    text.reserve(bytes + unit.size() + tail.size());
    while (text.size() + tail.size() < bytes) text += unit;
    return text + tail;
}

// Entries with distinct keys made by `entry(i)`, joined by ';'.
std::string entries(const std::function<std::string(size_t)>& entry, size_t bytes) {
    std::string text;
    text.reserve(bytes + 256);
    for (size_t i = 0; text.size() < bytes; ++i) {
        if (i != 0) text += ';';
        text += entry(i);
    }
    return text;
}

// `levels` map arrays of one map each around "k=1@1986621044".
std::string nested(size_t levels) {
    std::string text;
    for (size_t i = 0; i < levels; ++i) text += "k=[";
    text += "k=1@1986621044";
    for (size_t i = 0; i < levels; ++i) text += "]@1634689642";
    return text;
}

struct Shape {
    const char* name;
    std::function<std::string(size_t)> make;
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> kShapes = {
        {"empty_map_entries", [](size_t n) { return repeated("k=[", "=\\", "=]@1634689642", n); }},
        {"empty_maps", [](size_t n) { return repeated("k=[", "\\", "]@1634689642", n); }},
        {"string_commas", [](size_t n) { return repeated("k=[", ",", "]@1634956402", n); }},
        {"short_strings", [](size_t n) { return repeated("k=[a", ",a", "]@1634956402", n); }},
        {"int32_commas", [](size_t n) { return repeated("k=[", ",", "]@1634299508", n); }},
        {"int64_commas", [](size_t n) { return repeated("k=[", ",", "]@1634496103", n); }},
        {"empty_entries", [](size_t n) { return repeated("", "=;", "", n); }},
        {"repeated_entries", [](size_t n) { return repeated("", "a=1@1986621044;", "", n); }},
        {"distinct_entries",
         [](size_t n) { return entries([](size_t i) { return std::to_string(i) + "="; }, n); }},
        {"distinct_ints",
         [](size_t n) {
             return entries([](size_t i) { return std::to_string(i) + "=1@1986621044"; }, n);
         }},
        {"deep_nesting",
         [](size_t n) {
             const std::string deep = nested(63);
             return entries(
                 [&](size_t i) { return "n" + std::to_string(i) + "=[" + deep + "]@1634689642"; },
                 n);
         }},
    };
    return kShapes;
}

void BM_Hostile(benchmark::State& state, const Shape* shape) {
    const size_t bytes = static_cast<size_t>(state.range(0));
    const std::string source = shape->make(bytes);
    const String8 text(source.c_str(), source.size());
    bench::HeapUse use;
    for (auto _ : state) {
        sp<FlattenableMap> map = new FlattenableMap();
        bench::startHeapCount();
        map->unflatten(text);
        use = bench::stopHeapCount();
        benchmark::DoNotOptimize(map->size());
    }
    const double perByte = static_cast<double>(use.bytes) / static_cast<double>(source.size());
    state.counters["text_bytes"] = static_cast<double>(source.size());
    state.counters["heap_per_text_byte"] = perByte;
    const double bound =
        static_cast<double>(FlattenableMap::kHeapBytesPerTextByte) +
        static_cast<double>(FlattenableMap::kHeapBytesPerRead) / static_cast<double>(source.size());
    state.counters["within_bound"] = perByte <= bound ? 1 : 0;
}

const bool kRegistered = [] {
    for (const Shape& shape : shapes()) {
        benchmark::RegisterBenchmark((std::string("hostile/") + shape.name).c_str(), BM_Hostile,
                                     &shape)
            ->Arg(1 << 20)
            ->Arg(8 << 20)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
