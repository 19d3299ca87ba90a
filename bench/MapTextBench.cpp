// The map text against JSON libraries on the same content: the map's flatten
// and unflatten, RapidJSON's Writer and DOM parse, simdjson's DOM parse (when
// built with it), nlohmann/json's dump and parse; memcpy of as many bytes as
// the map text (the floor of writing), the object floor of reading
// (ObjectFloor.h) and the same map built by hand through the public API
// (ByHandMap.h).
//
// Each workload is one Content (Workload.h) built into each system: JSON
// objects for maps and nested maps, JSON arrays for arrays. Reading builds a
// fresh DOM (or map) per iteration, construction and destruction included;
// simdjson reuses one parser, as it is meant to be used, so its document
// lives in the parser's buffers. Reading benchmarks also report the heap held
// by one parsed result, per entry. A summary of ratios follows the console
// output (SummaryReporter.h).
#include <FlattenableMap.h>

#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <nlohmann/json.hpp>

#if RIVO_BENCH_HAVE_SIMDJSON
#include <simdjson.h>
#endif

#include "ByHandMap.h"
#include "HeapCounter.h"
#include "ObjectFloor.h"
#include "SummaryReporter.h"
#include "Workload.h"

namespace bench {
namespace {

using android::FlattenableMap;
using android::List;
using android::sp;
using android::String8;
using android::TypedValue;
using Kind = Entry::Kind;

// ---- the three systems, built from a Content -------------------------------

sp<FlattenableMap> buildMap(const Content& content) {
    sp<FlattenableMap> map = new FlattenableMap();
    for (const Entry& e : content) {
        const char* key = e.key.c_str();
        switch (e.kind) {
            case Kind::Int32: map->set(key, static_cast<int>(e.integer)); break;
            case Kind::Int64: map->set(key, static_cast<long long>(e.integer)); break;
            case Kind::Float: map->set(key, static_cast<float>(e.real)); break;
            case Kind::Bool: map->set(key, e.flag); break;
            case Kind::String: map->set(key, e.text.c_str()); break;
            case Kind::Int32Array: {
                List<int> values;
                for (int32_t v : e.integers) values.push_back(v);
                map->set(key, values);
                break;
            }
            case Kind::StringArray: {
                List<String8> values;
                for (const std::string& s : e.texts) values.push_back(String8(s.data(), s.size()));
                map->set(key, values);
                break;
            }
            case Kind::MapArray: {
                List<sp<FlattenableMap>> values;
                for (const Content& m : e.maps) values.push_back(buildMap(m));
                map->set(key, values);
                break;
            }
        }
    }
    return map;
}

// The map text with the entries in the order of `content`, which need not be
// key order: each entry's text is the text of a map holding only that entry.
String8 mapText(const Content& content) {
    String8 text;
    for (size_t i = 0; i < content.size(); ++i) {
        if (i > 0) text.append(";");
        text.append(buildMap(Content{content[i]})->flatten());
    }
    return text;
}

using JsonAllocator = rapidjson::Document::AllocatorType;

rapidjson::Value jsonString(const std::string& s, JsonAllocator& allocator) {
    return rapidjson::Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), allocator);
}

// Makes `object` a JSON object holding the entries of `content` in its order.
void fillObject(rapidjson::Value& object, const Content& content, JsonAllocator& allocator) {
    object.SetObject();
    for (const Entry& e : content) {
        rapidjson::Value value;
        switch (e.kind) {
            case Kind::Int32: value.SetInt(static_cast<int>(e.integer)); break;
            case Kind::Int64: value.SetInt64(e.integer); break;
            case Kind::Float: value.SetDouble(e.real); break;
            case Kind::Bool: value.SetBool(e.flag); break;
            case Kind::String: value = jsonString(e.text, allocator); break;
            case Kind::Int32Array:
                value.SetArray();
                for (int32_t v : e.integers) value.PushBack(v, allocator);
                break;
            case Kind::StringArray:
                value.SetArray();
                for (const std::string& s : e.texts)
                    value.PushBack(jsonString(s, allocator), allocator);
                break;
            case Kind::MapArray:
                value.SetArray();
                for (const Content& m : e.maps) {
                    rapidjson::Value nested;
                    fillObject(nested, m, allocator);
                    value.PushBack(nested, allocator);
                }
                break;
        }
        object.AddMember(jsonString(e.key, allocator), value, allocator);
    }
}

// The JSON text with the members in the order of `content`.
std::string jsonText(const Content& content) {
    rapidjson::Document document;
    fillObject(document, content, document.GetAllocator());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

nlohmann::json buildJson(const Content& content) {
    nlohmann::json object = nlohmann::json::object();
    for (const Entry& e : content) {
        nlohmann::json& value = object[e.key];
        switch (e.kind) {
            case Kind::Int32: value = static_cast<int32_t>(e.integer); break;
            case Kind::Int64: value = e.integer; break;
            case Kind::Float: value = e.real; break;
            case Kind::Bool: value = e.flag; break;
            case Kind::String: value = e.text; break;
            case Kind::Int32Array: value = e.integers; break;
            case Kind::StringArray: value = e.texts; break;
            case Kind::MapArray:
                value = nlohmann::json::array();
                for (const Content& m : e.maps) value.push_back(buildJson(m));
                break;
        }
    }
    return object;
}

// ---- workloads -------------------------------------------------------------

struct WorkloadShape {
    size_t entries;  // 0: the parameter set
    bool reverse;    // entries in reverse key order

    Content content() const {
        Content c = entries == 0 ? parameterSet() : mixedEntries(entries);
        return reverse ? reversed(std::move(c)) : c;
    }
    std::string id() const { return std::to_string(entries) + (reverse ? "r" : "k"); }
};

// The texts every reader parses.
struct Texts {
    size_t entries = 0;
    String8 mapText;
    std::string jsonText;
    MapCut cut;         // the map text's entries as the reader finds them
    std::string error;  // set when the workload is unusable
};

// The built objects every writer writes.
struct Built {
    size_t entries = 0;
    sp<FlattenableMap> map;
    rapidjson::Document document;
    nlohmann::json json;
};

const Texts& textsFor(const WorkloadShape& shape) {
    static std::map<std::string, std::unique_ptr<Texts>> cache;
    std::unique_ptr<Texts>& slot = cache[shape.id()];
    if (slot) return *slot;
    slot = std::make_unique<Texts>();
    Texts& t = *slot;
    const Content content = shape.content();
    t.entries = content.size();
    t.mapText = mapText(content);
    t.jsonText = jsonText(content);

    // The text must read back as the map it stands for, so that every
    // system is measured on the same content. (The map is built in key
    // order: set() in reverse key order moves every entry each time.)
    const String8 expected = buildMap(shape.reverse ? reversed(content) : content)->flatten();
    sp<FlattenableMap> parsed = new FlattenableMap();
    parsed->unflatten(t.mapText);
    if (!shape.reverse && t.mapText != expected) {
        t.error = "the entries' texts do not join into the map's text";
    } else if (parsed->flatten() != expected) {
        t.error = "the map text does not read back as the map it was made from";
    }
    t.cut = cutOf(parsed);
    if (t.error.empty() && buildFloorMap(t.cut)->flatten() != expected) {
        t.error = "the object floor does not build the map the text stands for";
    } else if (t.error.empty() && buildByHandMap(t.cut)->flatten() != expected) {
        t.error = "the map built by hand is not the map the text stands for";
    }
    return t;
}

const Built& builtFor(const WorkloadShape& shape) {
    static std::map<std::string, std::unique_ptr<Built>> cache;
    std::unique_ptr<Built>& slot = cache[shape.id()];
    if (slot) return *slot;
    slot = std::make_unique<Built>();
    Built& b = *slot;
    const Content content = shape.content();
    b.entries = content.size();
    b.map = buildMap(content);
    fillObject(b.document, content, b.document.GetAllocator());
    b.json = buildJson(content);
    return b;
}

// ---- benchmark bodies ------------------------------------------------------

void setRateCounters(benchmark::State& state, size_t entries, size_t textBytes) {
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["per_entry"] = benchmark::Counter(
        static_cast<double>(entries),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(textBytes));
}

// Times write(), which returns the text it made.
template <typename Write>
void runWrite(benchmark::State& state, size_t entries, size_t textBytes, Write write) {
    for (auto _ : state) {
        auto text = write();
        benchmark::DoNotOptimize(text);
    }
    setRateCounters(state, entries, textBytes);
}

// Times read(), which returns the parsed result; count(result) is its number
// of top-level entries. One untimed read first checks the count and measures
// the heap the result holds.
template <typename Read, typename Count>
void runRead(benchmark::State& state, const Texts& texts, size_t textBytes, Read read,
             Count count) {
    if (!texts.error.empty()) {
        state.SkipWithError(texts.error.c_str());
        return;
    }
    HeapUse use;
    size_t parsedEntries = 0;
    {
        startHeapCount();
        auto parsed = read();
        use = stopHeapCount();
        parsedEntries = count(parsed);
    }
    if (parsedEntries != texts.entries) {
        state.SkipWithError("the parsed result does not hold every entry");
        return;
    }
    if (use.allocations == 0) {
        state.SkipWithError("the heap counter saw no allocation");
        return;
    }
    for (auto _ : state) {
        auto parsed = read();
        benchmark::DoNotOptimize(parsed);
    }
    setRateCounters(state, texts.entries, textBytes);
    const double entries = static_cast<double>(texts.entries);
    state.counters["heap_bytes_per_entry"] = static_cast<double>(use.bytes) / entries;
    state.counters["allocations_per_entry"] = static_cast<double>(use.allocations) / entries;
}

void flattenMap(benchmark::State& state, WorkloadShape shape) {
    const Built& b = builtFor(shape);
    const size_t bytes = textsFor(shape).mapText.length();
    runWrite(state, b.entries, bytes, [&] { return b.map->flatten(); });
}

void flattenRapidjson(benchmark::State& state, WorkloadShape shape) {
    const Built& b = builtFor(shape);
    const size_t bytes = textsFor(shape).jsonText.size();
    runWrite(state, b.entries, bytes, [&] {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        b.document.Accept(writer);
        return buffer.GetSize();
    });
}

void flattenNlohmann(benchmark::State& state, WorkloadShape shape) {
    const Built& b = builtFor(shape);
    const size_t bytes = textsFor(shape).jsonText.size();
    runWrite(state, b.entries, bytes, [&] { return b.json.dump(); });
}

void copyFloor(benchmark::State& state, WorkloadShape shape) {
    const Texts& t = textsFor(shape);
    const size_t bytes = t.mapText.length();
    std::vector<char> destination(bytes + 1);
    for (auto _ : state) {
        std::memcpy(destination.data(), t.mapText.c_str(), bytes);
        benchmark::ClobberMemory();
    }
    setRateCounters(state, t.entries, bytes);
}

void unflattenMap(benchmark::State& state, WorkloadShape shape) {
    const Texts& t = textsFor(shape);
    runRead(
        state, t, t.mapText.length(),
        [&] {
            sp<FlattenableMap> map = new FlattenableMap();
            map->unflatten(t.mapText);
            return map;
        },
        [](const sp<FlattenableMap>& map) { return map->size(); });
}

void unflattenRapidjson(benchmark::State& state, WorkloadShape shape) {
    const Texts& t = textsFor(shape);
    runRead(
        state, t, t.jsonText.size(),
        [&] {
            rapidjson::Document document;
            document.Parse(t.jsonText.data(), t.jsonText.size());
            return document;
        },
        [](const rapidjson::Document& d) {
            return d.HasParseError() || !d.IsObject() ? 0 : static_cast<size_t>(d.MemberCount());
        });
}

void unflattenFloor(benchmark::State& state, WorkloadShape shape) {
    const Texts& t = textsFor(shape);
    runRead(
        state, t, t.mapText.length(), [&] { return buildFloorMap(t.cut); },
        [](const sp<FlattenableMap>& map) { return map->size(); });
}

// The same map built by a caller from ready values, through set().
void unflattenByHand(benchmark::State& state, WorkloadShape shape) {
    const Texts& t = textsFor(shape);
    runRead(
        state, t, t.mapText.length(), [&] { return buildByHandMap(t.cut); },
        [](const sp<FlattenableMap>& map) { return map->size(); });
}

#if RIVO_BENCH_HAVE_SIMDJSON
// Top-level members of a parse result; 0 for an error or a non-object.
size_t memberCount(simdjson::simdjson_result<simdjson::dom::element> parsed) {
    simdjson::dom::object object;
    return parsed.get(object) == simdjson::SUCCESS ? object.size() : 0;
}

// One parser, reused by every iteration: after the first parse its buffers
// fit the text and a parse allocates nothing. The heap reported is what a
// fresh parser holds after parsing the text once.
void unflattenSimdjson(benchmark::State& state, WorkloadShape shape) {
    const Texts& t = textsFor(shape);
    if (!t.error.empty()) {
        state.SkipWithError(t.error.c_str());
        return;
    }
    const simdjson::padded_string json(t.jsonText);
    HeapUse use;
    size_t parsedEntries = 0;
    {
        startHeapCount();
        auto fresh = std::make_unique<simdjson::dom::parser>();
        auto parsed = fresh->parse(json);
        use = stopHeapCount();
        parsedEntries = memberCount(parsed);
    }
    if (parsedEntries != t.entries) {
        state.SkipWithError("the parsed result does not hold every entry");
        return;
    }
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto parsed = parser.parse(json);
        benchmark::DoNotOptimize(parsed);
    }
    setRateCounters(state, t.entries, t.jsonText.size());
    const double entries = static_cast<double>(t.entries);
    state.counters["heap_bytes_per_entry"] = static_cast<double>(use.bytes) / entries;
    state.counters["allocations_per_entry"] = static_cast<double>(use.allocations) / entries;
}
#endif

// ---- one key ---------------------------------------------------------------

// The key of the workload's last entry in key order: a reader of the whole
// text meets its value last.
const std::string& lastKey(const WorkloadShape& shape) {
    static std::map<std::string, std::string> keys;
    std::string& key = keys[shape.id()];
    if (key.empty()) {
        Content content = shape.content();
        std::sort(content.begin(), content.end(),
                  [](const Entry& a, const Entry& b) { return a.key < b.key; });
        key = content.back().key;
    }
    return key;
}

// The path looked up: the last key, or (`nested`) the size of the parameter
// set's second stream.
std::string lookupPath(const WorkloadShape& shape, bool nested) {
    return nested ? "streams[1].size" : lastKey(shape);
}

// FlattenableMap::valueAtPath on the map text: the value, without the map.
void lookupMap(benchmark::State& state, WorkloadShape shape, bool nested) {
    const Texts& t = textsFor(shape);
    const std::string path = lookupPath(shape, nested);
    sp<FlattenableMap> whole = new FlattenableMap();
    whole->unflatten(t.mapText);
    const sp<TypedValue> found = FlattenableMap::valueAtPath(t.mapText, path.c_str());
    const int32_t expected =
        nested ? TypedValue::TYPE_STRING
               : (whole->get(path.c_str()) != nullptr ? whole->get(path.c_str())->mType : 0);
    if (!t.error.empty() || found == nullptr || found->mType != expected) {
        state.SkipWithError("the lookup does not find the entry's value");
        return;
    }
    HeapUse use;
    {
        startHeapCount();
        const sp<TypedValue> counted = FlattenableMap::valueAtPath(t.mapText, path.c_str());
        use = stopHeapCount();
    }
    for (auto _ : state) {
        sp<TypedValue> value = FlattenableMap::valueAtPath(t.mapText, path.c_str());
        benchmark::DoNotOptimize(value.get());
    }
    state.counters["heap_bytes"] = static_cast<double>(use.bytes);
    state.counters["allocations"] = static_cast<double>(use.allocations);
}

#if RIVO_BENCH_HAVE_SIMDJSON
// simdjson's on-demand lookup of the same key in the JSON text: one parser,
// reused; the value read as its type (an integer, the nested string).
void lookupSimdjson(benchmark::State& state, WorkloadShape shape, bool nested) {
    const Texts& t = textsFor(shape);
    const simdjson::padded_string json(t.jsonText);
    const std::string key = lastKey(shape);
    simdjson::ondemand::parser parser;
    const auto look = [&](int64_t* number, std::string_view* text) {
        auto document = parser.iterate(json);
        if (nested) return document.at_pointer("/streams/1/size").get_string().get(*text);
        return document[key].get_int64().get(*number);
    };
    int64_t number = 0;
    std::string_view text;
    if (!t.error.empty() || look(&number, &text) != simdjson::SUCCESS) {
        state.SkipWithError("simdjson does not find the entry's value");
        return;
    }
    for (auto _ : state) {
        const auto error = look(&number, &text);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(number);
        benchmark::DoNotOptimize(text.data());
    }
}
#endif

void unflattenNlohmann(benchmark::State& state, WorkloadShape shape) {
    const Texts& t = textsFor(shape);
    runRead(
        state, t, t.jsonText.size(), [&] { return nlohmann::json::parse(t.jsonText); },
        [](const nlohmann::json& j) { return j.is_object() ? j.size() : size_t{0}; });
}

// ---- registration ----------------------------------------------------------

using Body = void (*)(benchmark::State&, WorkloadShape);

void add(const std::string& name, Body body, WorkloadShape shape, benchmark::TimeUnit unit) {
    benchmark::RegisterBenchmark(name.c_str(), body, shape)->Unit(unit);
}

void registerAll() {
    struct Named {
        const char* name;
        WorkloadShape shape;
        benchmark::TimeUnit unit;
    };
    for (const Named& w : {Named{"param", {0, false}, benchmark::kNanosecond},
                           Named{"10k", {10000, false}, benchmark::kMicrosecond}}) {
        const std::string stem = w.name;
        add(stem + "/flatten/map", flattenMap, w.shape, w.unit);
        add(stem + "/flatten/rapidjson", flattenRapidjson, w.shape, w.unit);
        add(stem + "/flatten/nlohmann", flattenNlohmann, w.shape, w.unit);
        add(stem + "/memcpy", copyFloor, w.shape, w.unit);
        add(stem + "/unflatten/map", unflattenMap, w.shape, w.unit);
        add(stem + "/unflatten/rapidjson", unflattenRapidjson, w.shape, w.unit);
#if RIVO_BENCH_HAVE_SIMDJSON
        add(stem + "/unflatten/simdjson", unflattenSimdjson, w.shape, w.unit);
#endif
        add(stem + "/unflatten/nlohmann", unflattenNlohmann, w.shape, w.unit);
        add(stem + "/unflatten/floor", unflattenFloor, w.shape, w.unit);
        add(stem + "/unflatten/byhand", unflattenByHand, w.shape, w.unit);
        for (const bool nested : {false, true}) {
            if (nested && w.shape.entries != 0) continue;
            const std::string lookup = stem + (nested ? "/lookup_nested/" : "/lookup/");
            benchmark::RegisterBenchmark((lookup + "map").c_str(), lookupMap, w.shape, nested)
                ->Unit(benchmark::kNanosecond);
#if RIVO_BENCH_HAVE_SIMDJSON
            benchmark::RegisterBenchmark((lookup + "simdjson").c_str(), lookupSimdjson, w.shape,
                                         nested)
                ->Unit(benchmark::kNanosecond);
#endif
        }
    }
    for (size_t entries : {1000, 10000, 100000}) {
        for (bool reverse : {false, true}) {
            const WorkloadShape shape{entries, reverse};
            const std::string stem = std::string("scaling/") + (reverse ? "reverse/" : "key/") +
                                     std::to_string(entries) + "/";
            add(stem + "map", unflattenMap, shape, benchmark::kMicrosecond);
            add(stem + "rapidjson", unflattenRapidjson, shape, benchmark::kMicrosecond);
            add(stem + "nlohmann", unflattenNlohmann, shape, benchmark::kMicrosecond);
        }
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::AddCustomContext("rapidjson", RAPIDJSON_VERSION_STRING);
    benchmark::AddCustomContext("nlohmann_json", std::to_string(NLOHMANN_JSON_VERSION_MAJOR) + "." +
                                                     std::to_string(NLOHMANN_JSON_VERSION_MINOR) +
                                                     "." +
                                                     std::to_string(NLOHMANN_JSON_VERSION_PATCH));
#if RIVO_BENCH_HAVE_SIMDJSON
    benchmark::AddCustomContext("simdjson",
                                std::to_string(simdjson::SIMDJSON_VERSION_MAJOR) + "." +
                                    std::to_string(simdjson::SIMDJSON_VERSION_MINOR) + "." +
                                    std::to_string(simdjson::SIMDJSON_VERSION_REVISION));
#endif
    const std::string allocator = bench::allocatorName();
    benchmark::AddCustomContext("platform", RIVO_BENCH_PLATFORM);
    benchmark::AddCustomContext("allocator", allocator);
    bench::registerAll();
    const bool color = isatty(STDOUT_FILENO) != 0;
    bench::SummaryReporter reporter(color ? benchmark::ConsoleReporter::OO_ColorTabular
                                          : benchmark::ConsoleReporter::OO_Tabular,
                                    RIVO_BENCH_PLATFORM, allocator);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.hadErrors() ? 1 : 0;
}
