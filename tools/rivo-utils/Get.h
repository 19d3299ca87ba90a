// get: the value at a key path of a map text.
#pragma once

#include <string_view>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <utils/RefBase.h>

namespace rivo_tool {

// What a key path leads to: an entry's value, or a map of a map array.
struct PathTarget {
    android::sp<android::TypedValue> value;    // set for a path that ends in a key
    android::sp<android::FlattenableMap> map;  // set for a path that ends in "[<index>]"
};

// The target of `path` in the map text `text` (up to its first zero byte),
// read as check reads it (without the heap budget of unflatten()) by the
// library's key path lookup (FlattenableMap::valueAtPath() says how a path
// is written and read): new objects, equal to what following the path in
// the map read from `text` gives. Messages name entries as decode's do
// (entryPath(), elementPath()); a key that displayKey() quotes is found bare
// too, when it holds no '"' at its start. Throws InputError when the path
// leads to nothing, naming the part that is not there and why (of the ways
// the path can be read, the one that got furthest).
PathTarget findPath(std::string_view text, std::string_view path);

}  // namespace rivo_tool
