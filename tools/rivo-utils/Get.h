// get: the value at a key path of a map.
#pragma once

#include <string>
#include <string_view>

#include <FlattenableMap.h>
#include <TypedValue.h>

namespace rivo_tool {

// What a key path leads to: an entry's value, or a map of a map array.
struct PathTarget {
    const android::TypedValue* value = nullptr;    // set for a path that ends in a key
    const android::FlattenableMap* map = nullptr;  // set for a path that ends in "[<index>]"
};

// The target of `path` in `map`. A path names an entry as decode's messages
// do (entryPath(), elementPath()): a key as displayKey() shows it (bare, or
// quoted as quote() writes it), then any number of "[<index>]" (a map of a
// map array, from 0) each followed by ".<key>" or ending the path:
// "fps", "streams[1]", "streams[1].size", "\"a b\"[0].c". A key that
// displayKey() quotes is found bare too, when it holds no '"' at its start.
// A bare key may hold '[' and '.': the path is matched against the map's
// keys, and of the ways it can be read, the first that leads to a value
// counts, shorter keys first. Throws InputError when the path leads to nothing, naming the part
// that is not there and why.
PathTarget findPath(const android::FlattenableMap& map, std::string_view path);

}  // namespace rivo_tool
