// A map built the way a caller builds it through the public API, from values
// that are ready: the baseline a reader of the map text is measured against.
//
// buildByHandMap() takes the same cut as buildFloorMap() (ObjectFloor.h: the
// keys' bytes, each value's type code, size and payload, converted and
// delimited before timing) and does what a caller with those values in hand
// writes, in the fastest public way:
//  - one `new FlattenableMap`;
//  - per entry, in key order: a number or boolean through its typed set()
//    (set(key, int), set(key, long long), set(key, float), set(key, bool),
//    each of which makes one TypedValue); a string or an array as
//    `new TypedValue` with mType and mSize set and its payload made in place
//    (`new String8`, or a new List filled with its elements: String8s for
//    strings, a map built the same way for each map of a map array), stored
//    by set(key, TypedValue*). The typed list forms of set() would copy a
//    list the caller had already filled, one more list per array.
// set() does every check it does for any caller (the key's characters, the
// string's, that a map array's maps and a string array read back) and
// stores by KeyedVector::add, with no capacity set in advance.
// Destroying the returned map releases all of it.
#pragma once

#include <FlattenableMap.h>

#include "ObjectFloor.h"

namespace bench {

// A new map holding the entries of `cut`, built as described above.
android::sp<android::FlattenableMap> buildByHandMap(const MapCut& cut);

}  // namespace bench
