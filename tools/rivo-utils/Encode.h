// encode: typed or plain JSON to a map text.
#pragma once

#include <string>

namespace rivo_tool {

// Builds a map from the JSON object `json` and returns its map text and a
// newline. The text is read back first; a map that would not come back the
// same (every value compared by type and payload, floats as the text writes
// them, nested maps recursively) throws InputError naming the first key that
// differs and why. Time and memory are linear in the size of `json`.
//
// Each member is one entry; of a repeated member the last value counts. A
// member whose value is an object of exactly the two members "type" (one of
// the ten type names) and "value" is typed; any other member is plain and
// its type is inferred: booleans to bool, strings to string, integers to
// int32 when they fit and to int64 otherwise, other numbers to float, arrays
// by their elements (int32[] when every integer fits, else int64[], else
// uint64[]; string[]; map[] for objects).
// Integers may also be given as decimal strings in typed entries, floats as
// any text strtof reads whole ("inf", "-nan", ...). An empty array needs the
// typed form.
//
// Throws InputError, naming the key, for text that is no JSON, a key that
// holds '=', ';', '@' or a zero byte, a string value that holds '=', ';' or
// a zero byte (a string[] element: a zero byte), a number outside its type's
// range, a value whose type cannot be inferred, and a map with entries nested
// FlattenableMap::kMaxNestingDepth map arrays deep (the reader leaves it
// empty).
std::string encodeJson(const std::string& json);

}  // namespace rivo_tool
