// Maps built through set() from any bytes: keys, strings and string-array
// elements drawn from an alphabet rich in the format's own bytes ('[', ']',
// '\', ';', '=', '@', ','), at the top level and inside map-array elements,
// int arrays and nested map arrays, some of whose maps gain entries after
// they were set (as a caller's maps may). The map is flattened and read back.
//
// Aborts when
//  - the text read back holds a top-level key the map does not hold, or lacks
//    one it holds (an entry injected or lost outside its map-array element);
//  - a top-level value comes back with another text than it was written
//    with, unless one of the two shapes that docs/map-text.md lists as not
//    coming back the same stands inside it: a map array of two or more maps
//    inside a map-array element, or a value beginning with a '[' that does
//    not close within the value (a string "[x", a string element "a[").
//    (Maps that flatten() writes empty, since their text would not read
//    back, are in the written text as empty maps and must come back so.)
// The whole comparison is left out when a top-level value begins with a '['
// that does not close within it: such a value may take in later entries, as
// documented. It is also left out when reading the text went over the read's
// heap budget, which is a finding unless a map array holds a documented shape
// (the broken maps of a backslash cut can cost more heap per byte than the
// budget allows).
//
// Log lines are dropped but for the budget's, which is noted.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "FuzzSupport.h"

using namespace rivo_fuzz;

namespace {

constexpr char kAlphabet[] = "[]\\;=@,abx";
constexpr int kMaxDepth = 3;

std::string textFrom(FuzzedDataProvider& in, size_t maxLength) {
    std::string text;
    const size_t length = in.ConsumeIntegralInRange<size_t>(0, maxLength);
    for (size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
        text += kAlphabet[in.ConsumeIntegralInRange<size_t>(0, sizeof kAlphabet - 2)];
    }
    return text;
}

// Sets one entry of a kind the input picks into `map`.
void setEntry(FuzzedDataProvider& in, FlattenableMap& map, int depth,
              std::vector<sp<FlattenableMap>>& made);

sp<FlattenableMap> build(FuzzedDataProvider& in, int depth, std::vector<sp<FlattenableMap>>& made) {
    sp<FlattenableMap> map = new FlattenableMap();
    made.push_back(map);
    const int entries = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < entries && in.remaining_bytes() > 0; ++i) setEntry(in, *map, depth, made);
    return map;
}

void setEntry(FuzzedDataProvider& in, FlattenableMap& map, int depth,
              std::vector<sp<FlattenableMap>>& made) {
    const std::string key = textFrom(in, 4);
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: map.set(key.c_str(), in.ConsumeIntegral<int>()); break;
        case 1: map.set(key.c_str(), in.ConsumeBool()); break;
        case 2: map.set(key.c_str(), String8(textFrom(in, 6).c_str())); break;
        case 3: {
            List<String8> strings;
            const int count = in.ConsumeIntegralInRange<int>(1, 3);
            for (int i = 0; i < count; ++i) strings.push_back(String8(textFrom(in, 5).c_str()));
            map.set(key.c_str(), strings);
            break;
        }
        case 4: {
            List<int> ints;
            const int count = in.ConsumeIntegralInRange<int>(1, 3);
            for (int i = 0; i < count; ++i) ints.push_back(in.ConsumeIntegral<int>());
            map.set(key.c_str(), ints);
            break;
        }
        default: {
            if (depth >= kMaxDepth) break;
            List<sp<FlattenableMap>> maps;
            const int count = in.ConsumeIntegralInRange<int>(1, 3);
            for (int i = 0; i < count; ++i) maps.push_back(build(in, depth + 1, made));
            map.set(key.c_str(), maps);
            break;
        }
    }
}

// Whether the value text of `value` begins with a '[' that does not close
// within it: the reader takes such a value to end where a later ']' closes
// it, and the entries up to there into it.
bool opensWithoutClosing(const TypedValue& value) {
    return android::maptext::lossesOf(value, false).has(android::maptext::kUnclosedBracket);
}

// Whether the value, inside a map of a map array (`inElement`) or at the top
// level, holds a shape whose text does not read back as written
// (maptext::lossesOf(): a '[' that does not close, or a map array of two or
// more maps inside a map of a map array).
bool documentedShape(const TypedValue& value, bool inElement);

bool documentedShape(FlattenableMap& map) {
    for (size_t i = 0; i < map.size(); ++i) {
        if (documentedShape(*map.valueAt(i), true)) return true;
    }
    return false;
}

bool documentedShape(const TypedValue& value, bool inElement) {
    const android::maptext::ValueLosses losses = android::maptext::lossesOf(value, inElement);
    if (losses.has(android::maptext::kUnclosedBracket) ||
        losses.has(android::maptext::kMapArrayInElement))
        return true;
    if (value.mType != TypedValue::TYPE_MAP_ARRAY) return false;
    for (const sp<FlattenableMap>& map : *value.mValue.mapList) {
        if (documentedShape(*map)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietLog();
    FuzzedDataProvider in(data, size);
    std::vector<sp<FlattenableMap>> made;
    sp<FlattenableMap> top = build(in, 0, made);
    // Maps already in an array gain entries: flatten() must check them again.
    while (in.remaining_bytes() > 0 && made.size() > 1) {
        const size_t index = in.ConsumeIntegralInRange<size_t>(1, made.size() - 1);
        setEntry(in, *made[index], kMaxDepth, made);
    }

    const String8 written = top->flatten();
    sp<FlattenableMap> back = new FlattenableMap();
    const RecordWatch watch;
    back->unflatten(written);
    const bool overBudget = watch.readsOverBudget() != 0;

    for (size_t i = 0; i < top->size(); ++i) {
        if (opensWithoutClosing(*top->valueAt(i))) return 0;
    }
    if (overBudget) {
        for (size_t i = 0; i < top->size(); ++i) {
            const TypedValue& value = *top->valueAt(i);
            if (value.mType == TypedValue::TYPE_MAP_ARRAY && documentedShape(value, false))
                return 0;
        }
        fail("over the heap budget without a documented shape", written, written);
    }
    if (back->size() != top->size())
        fail("entries appear or vanish at the top level", back->flatten(), written);
    for (size_t i = 0; i < top->size(); ++i) {
        const String8& key = top->keyAt(i);
        const sp<TypedValue>& want = top->valueAt(i);
        const sp<TypedValue>& got = back->get(key.c_str());
        if (got == nullptr) fail("a top-level key does not come back", key, written);
        if (documentedShape(*want, false)) continue;
        if (got->flatten() != want->flatten())
            fail("a top-level value does not come back", got->flatten(), want->flatten());
    }
    return 0;
}
