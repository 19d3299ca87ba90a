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

}  // namespace bench
