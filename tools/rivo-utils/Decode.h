// decode: a map as an indented tree or as typed JSON.
#pragma once

#include <string>

#include <FlattenableMap.h>

namespace rivo_tool {

// The tree: one line per entry, "<key>: <type> <value>", in key order.
// Numbers, booleans and floats as the map text writes them (uint64[]
// elements unsigned), strings quoted (see quote()), arrays as
// "[e1, e2]". A map array is "<key>: map[] (<count>)", followed by a line
// "[<index>]" for each map, indented two more blanks, and that map's entries
// indented four more; a map without entries shows "[<index>] (empty)".
std::string decodeTree(const android::FlattenableMap& map);

// The typed JSON, indented by two blanks, or on one line without blanks
// when `compact`: an object with one member per
// entry, {"type": <type name>, "value": <value>}; map arrays as arrays of
// such objects. int64 values and uint64[] elements beyond +-(2^53 - 1) are
// decimal strings; floats that are infinite or NaN are the strings "inf",
// "-inf", "nan" and "-nan". Keys, strings and string[] elements that are not
// well-formed UTF-8 are written in the bytes form of JsonBytes.h, which
// encode reads back byte for byte. Throws InputError, naming the key, only
// for a value of a type none of the ten.
std::string decodeJson(const android::FlattenableMap& map, bool compact = false);

// One value as an entry of the tree shows it after "<key>: ": "<type>
// <value>" and a newline; for a map array "map[] (<count>)" and its maps on
// the lines after, indented as those of an entry at the left margin.
std::string decodeTreeValue(const android::TypedValue& value);

// One value as decodeJson() writes an entry's value, {"type": <type name>,
// "value": <value>}, and a newline. Throws InputError as decodeJson() does,
// naming `path` (the entry's) and the paths in it.
std::string decodeJsonValue(const android::TypedValue& value, const std::string& path,
                            bool compact = false);

}  // namespace rivo_tool
