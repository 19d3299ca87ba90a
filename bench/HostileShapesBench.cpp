// HostileShapesBench: the heap one unflatten() takes, per byte of text, for
// the shapes of text that cost the reader the most heap per byte
// (HostileShapes.h). Each is read at 1 MiB and 8 MiB. Heap is what
// HeapCounter.h counts as taken (usable sizes and the allocator's word before
// each block): peak_per_text_byte is the most the read took at any moment,
// held_per_text_byte what the map holds after it, each over the text's
// length. The library's bound is FlattenableMap::kHeapBytesPerTextByte (32)
// per byte plus FlattenableMap::kHeapBytesPerRead; the counter within_bound
// is 1 when the peak keeps it, and peak_over_budget the bytes by which it does
// not (glibc may hand out a free block up to two words larger than asked,
// which the budget cannot foresee). Each read writes its few log lines (at most
// FlattenableMap::kMaxLogLines and two more) to standard error.
//
//   HostileShapesBench [--benchmark_filter=...]
#include <algorithm>
#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>

#include <FlattenableMap.h>
#include <utils/String8.h>

#include "HeapCounter.h"
#include "HostileShapes.h"

namespace {

using android::FlattenableMap;
using android::sp;
using android::String8;

void BM_Hostile(benchmark::State& state, const bench::Shape* shape) {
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
    const double length = static_cast<double>(source.size());
    state.counters["text_bytes"] = length;
    state.counters["peak_per_text_byte"] = static_cast<double>(use.peakTaken) / length;
    state.counters["held_per_text_byte"] = static_cast<double>(use.taken) / length;
    const double budget = static_cast<double>(FlattenableMap::kHeapBytesPerTextByte) * length +
                          static_cast<double>(FlattenableMap::kHeapBytesPerRead);
    state.counters["within_bound"] = static_cast<double>(use.peakTaken) <= budget ? 1 : 0;
    state.counters["peak_over_budget"] = std::max(0.0, static_cast<double>(use.peakTaken) - budget);
}

const bool kRegistered = [] {
    for (const bench::Shape& shape : bench::hostileShapes()) {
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
