// The floor of reading a map text: the object work that the value model makes
// unavoidable, without any reading of the text.
//
// A MapCut holds the entries of a map text as the library's own reader finds
// them, cut once before timing: each key's bytes, each value's type code,
// size and payload (numbers already converted, strings and array elements
// already delimited, nested maps already cut). buildFloorMap() then does
// exactly this, in one pass over the cut and nothing else:
//  - one `new FlattenableMap` (a subclass that fills the protected entry
//    array directly), its entry array set to its final capacity;
//  - per entry: one key String8 from the key's bytes, one `new TypedValue`
//    with mType, mSize and the payload set (a number stored into mValue; a
//    string as `new String8`; an array as a new List of its elements, String8s
//    for strings, a map built the same way for each map of a map array);
//  - the entry stored by KeyedVector::add in ascending key order.
// Destroying the returned map (the last sp let go) releases all of it, as
// for the map a reader returns. No scanning, no number parsing, no type-code
// reading, no check of key order or duplicates.
#pragma once

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <utils/List.h>
#include <utils/String8.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FlattenableMap/internal/ToolSeam.h"

namespace bench {

struct CutEntry;
// Entries in key order, as a map holds them.
using MapCut = std::vector<CutEntry>;

struct CutEntry {
    std::string key;
    int32_t type = 0;
    android::maptext::TypeId id = android::maptext::TypeId::kInt32;  // the row of `type`
    int32_t size = 0;
    // TYPE_INT32, TYPE_INT64, TYPE_FLOAT, TYPE_BOOL: the payload as the
    // reader stored it.
    int64_t integer = 0;
    float real = 0;
    bool flag = false;
    std::string text;                // TYPE_STRING
    std::vector<int64_t> integers;   // the three integer array types
    std::vector<std::string> texts;  // TYPE_STRING_ARRAY
    std::vector<MapCut> maps;        // TYPE_MAP_ARRAY
};

// The cut of a map that the library read from a text (every one of its
// entries, nested maps included). `map` may be null: an empty cut.
MapCut cutOf(const android::sp<android::FlattenableMap>& map);

// A new map holding the entries of `cut`, built as described above.
android::sp<android::FlattenableMap> buildFloorMap(const MapCut& cut);

// A new List of `integers`, each converted to T.
template <typename T>
android::List<T>* newIntegerList(const std::vector<int64_t>& integers) {
    auto* list = new android::List<T>();
    for (int64_t v : integers) list->push_back(static_cast<T>(v));
    return list;
}

// A new value of the type, size and payload of `e`, made as described above;
// each map of a map array is `makeMap(cut)` of its cut.
template <typename MakeMap>
android::TypedValue* newCutValue(const CutEntry& e, MakeMap makeMap) {
    using android::List;
    using android::String8;
    using android::maptext::TypeId;
    auto* value = new android::TypedValue();
    value->mType = e.type;
    value->mSize = e.size;
    switch (e.id) {
        case TypeId::kInt32: value->mValue.int32Value = static_cast<int32_t>(e.integer); break;
        case TypeId::kInt64: value->mValue.int64Value = e.integer; break;
        case TypeId::kFloat: value->mValue.floatValue = e.real; break;
        case TypeId::kBool: value->mValue.boolValue = e.flag; break;
        case TypeId::kString:
            value->mValue.stringValue = new String8(e.text.data(), e.text.size());
            break;
        case TypeId::kInt32Array: value->mValue.int32List = newIntegerList<int>(e.integers); break;
        case TypeId::kInt64Array:
            value->mValue.int64List = newIntegerList<long long>(e.integers);
            break;
        case TypeId::kUint64Array:
            value->mValue.uint64List = newIntegerList<unsigned long long>(e.integers);
            break;
        case TypeId::kStringArray: {
            auto* list = new List<String8>();
            for (const std::string& s : e.texts) list->push_back(String8(s.data(), s.size()));
            value->mValue.stringList = list;
            break;
        }
        case TypeId::kMapArray: {
            auto* list = new List<android::sp<android::FlattenableMap>>();
            for (const MapCut& m : e.maps) list->push_back(makeMap(m));
            value->mValue.mapList = list;
            break;
        }
    }
    return value;
}

}  // namespace bench
