// What of a map built through set() its map text does not carry back: the
// shapes that the table "What does not come back the same" of
// docs/map-text.md lists for such maps, told of one value at a time. encode
// of `rivo-utils` names them when a map would not read back; the API round
// trip fuzz harness leaves values holding them out of its comparison.
//
// Not listed here, since they are the text's limits rather than shapes of a
// value: floats of more than six significant digits (written with %g), a
// zero byte in a string (the text ends there), maps nested
// FlattenableMap::kMaxNestingDepth deep (written and read empty), keys and
// values over FlattenableMap::kMaxEntryLength bytes (the reader stops).
#pragma once

#include <cstddef>
#include <cstring>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/ByteScan.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// The shapes, one bit each.
enum Loss : unsigned {
    // A string or string[] whose value text begins with a '[' that it does
    // not close: a ']' in a later entry closes it, and the value swallows
    // the entries up to there.
    kUnclosedBracket = 1u << 0,
    // Inside a map of a map array: a map array of two or more maps, written
    // with '\' between its maps, at which the outer array is cut as well.
    kMapArrayInElement = 1u << 1,
    // Inside a map of a map array: a string holding '\' (the same cut).
    kBackslashInString = 1u << 2,
    // Inside a map of a map array: a string[] element holding '\'.
    kBackslashInStringElement = 1u << 3,
    // A string[] element holding ',', which the text writes between elements.
    kCommaInStringElement = 1u << 4,
    // A string[] of one empty string or a map[] of one map without entries:
    // written "[]", which reads back without elements.
    kOneEmptyElement = 1u << 5,
};

// The shapes of one value that its text does not carry back, and where.
struct ValueLosses {
    unsigned losses = 0;
    size_t commaElement = 0;  // with kCommaInStringElement: the first element holding ','
    bool has(Loss loss) const { return (losses & loss) != 0; }
};

namespace roundtrip {

inline bool holds(const String8& text, char byte) {
    return std::memchr(text.c_str(), byte, text.length()) != nullptr;
}

}  // namespace roundtrip

// Whether a key holds what its map's text does not carry back: a '\' when
// the map is a map of a map array (`inElement`).
inline bool keyLoses(const String8& key, bool inElement) {
    return inElement && roundtrip::holds(key, '\\');
}

// The shapes that `value` holds itself (the maps of a map array are values'
// maps of their own: ask of their entries with `inElement` true).
// `inElement`: the value is an entry of a map of a map array. A value of a
// type none of the ten, or without its payload, holds none.
inline ValueLosses lossesOf(const TypedValue& value, bool inElement) {
    ValueLosses found;
    if (value.mType == TypedValue::TYPE_STRING || value.mType == TypedValue::TYPE_STRING_ARRAY) {
        const String8 text = value.flatten();
        const char* const begin = text.c_str();
        if (text.length() != 0 && *begin == '[' &&
            matchingBracket(begin, begin + text.length()) == nullptr) {
            found.losses |= kUnclosedBracket;
        }
    }
    if (value.mType == TypedValue::TYPE_STRING && value.mValue.stringValue != nullptr) {
        if (inElement && roundtrip::holds(*value.mValue.stringValue, '\\'))
            found.losses |= kBackslashInString;
    } else if (value.mType == TypedValue::TYPE_STRING_ARRAY && value.mValue.stringList != nullptr) {
        const List<String8>& strings = *value.mValue.stringList;
        if (strings.size() == 1 && strings.begin()->length() == 0) found.losses |= kOneEmptyElement;
        size_t index = 0;
        for (const String8& s : strings) {
            if (!found.has(kCommaInStringElement) && roundtrip::holds(s, ',')) {
                found.losses |= kCommaInStringElement;
                found.commaElement = index;
            }
            if (inElement && roundtrip::holds(s, '\\')) found.losses |= kBackslashInStringElement;
            ++index;
        }
    } else if (value.mType == TypedValue::TYPE_MAP_ARRAY && value.mValue.mapList != nullptr) {
        const List<sp<FlattenableMap>>& maps = *value.mValue.mapList;
        if (maps.size() == 1 && (*maps.begin())->size() == 0) found.losses |= kOneEmptyElement;
        if (inElement && maps.size() >= 2) found.losses |= kMapArrayInElement;
    }
    return found;
}

}  // namespace maptext
}  // namespace android
