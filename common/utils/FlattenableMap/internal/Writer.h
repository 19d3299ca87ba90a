// The map-text writer's steps between the two classes: a map's entries, a
// value's text and a map of a map array, appended to one TextBuffer. Each is
// defined beside the class whose text it writes (FlattenableMap.cpp,
// TypedValue.cpp) and reads only what the class shows publicly.
#pragma once

#include <cstddef>

#include <FlattenableMap.h>
#include <TypedValue.h>

#include "FlattenableMap/internal/TextBuffer.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// Appends the map text of `map`'s entries to `out`: FlattenableMap::flatten()
// without a String8 of its own, and without its depth bound.
void appendMapText(TextBuffer& out, const FlattenableMap& map);

// Appends the value text of `value` to `out` (TypedValue::flatten() without a
// String8 of its own). `key`, the key the value is stored under ("" for a
// value written alone), names a map array in its log lines. A value whose
// mType is none of the ten ends the process with a fatal assertion.
void appendValueText(TextBuffer& out, const TypedValue& value, const char* key = "");

// Appends the text `map`'s own (virtual) flatten() returns, as map `index` of
// the map array under `key`; nothing (an empty map) and a warning line when
// that text would not read back as the map.
void appendElementText(TextBuffer& out, FlattenableMap& map, size_t index, const char* key);

}  // namespace maptext
}  // namespace android
