// rivo-utils' typed JSON both ways, as decode --json and encode do it, at
// 10k and 160k entries: the time per entry stays flat when both directions
// take linear time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <FlattenableMap.h>

#include "Decode.h"
#include "Encode.h"

namespace {

using android::FlattenableMap;
using android::sp;
using android::String8;

// A map text of `count` entries, in key order, cycling through an int32, a
// string, an int64 array and a map array of one map of two entries.
std::string mapText(int count) {
    std::string text;
    char entry[128];
    for (int i = 0; i < count; ++i) {
        const char* separator = i ? ";" : "";
        switch (i % 4) {
            case 0:
                std::snprintf(entry, sizeof entry, "%sk%07d=%d@1986621044", separator, i, i);
                break;
            case 1:
                std::snprintf(entry, sizeof entry, "%sk%07d=camera %d@1987277938", separator, i, i);
                break;
            case 2:
                std::snprintf(entry, sizeof entry, "%sk%07d=[%d,-1,5000000000]@1634496103",
                              separator, i, i);
                break;
            default:
                std::snprintf(entry, sizeof entry,
                              "%sk%07d=[id=%d@1986621044;size=640x480@1987277938]@1634689642",
                              separator, i, i);
        }
        text += entry;
    }
    return text;
}

sp<FlattenableMap> mapOf(int count) {
    const std::string text = mapText(count);
    sp<FlattenableMap> map = new FlattenableMap;
    map->unflatten(String8(text.data(), text.size()));
    return map;
}

void BM_DecodeJson(benchmark::State& state) {
    const sp<FlattenableMap> map = mapOf(static_cast<int>(state.range(0)));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = rivo_tool::decodeJson(*map);
        bytes = json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Encode(benchmark::State& state) {
    const std::string json = rivo_tool::decodeJson(*mapOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const std::string text = rivo_tool::encodeJson(json);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}

BENCHMARK(BM_DecodeJson)->Arg(10000)->Arg(160000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Arg(10000)->Arg(160000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
