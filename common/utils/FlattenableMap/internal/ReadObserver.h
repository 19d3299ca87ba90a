// The diagnostic interface of the map-text reader: what a reader of map
// texts meets that does not come back the same, told to an observer with the
// bytes involved. The reader's normal path has no observer (a null pointer)
// and only tests it; `rivo-utils check` is the one observer, so that the tool
// follows the library's own grammar instead of a second one.
//
// All pointers point into the text being read; an observer turns them into
// byte offsets. Events come in the order the reader meets them.
#pragma once

#include <cstddef>
#include <cstdint>

#include <FlattenableMap.h>

#include "FlattenableMap/internal/Outcome.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

class ReadObserver {
public:
    virtual ~ReadObserver() = default;

    // A map text [text, end) at nesting `depth` is read; mapEnd() follows
    // when its last entry is read. Not told for a map left empty by the
    // nesting bound (mapTooDeep() is told instead).
    virtual void mapBegin(const char* text, const char* end, int depth) = 0;
    virtual void mapEnd() = 0;
    // A non-empty map text nested FlattenableMap::kMaxNestingDepth deep or
    // more, left empty.
    virtual void mapTooDeep(const char* text, const char* end, int depth) = 0;
    // Text [from, end) after the last entry that holds no '=': dropped.
    virtual void textWithoutEntry(const char* from, const char* end) = 0;
    // A key (`key`) or a value that a ';' ends (`value`) over
    // FlattenableMap::kMaxEntryLength bytes: reading of the map stops.
    virtual void keyOverLimit(const char* key, size_t length) = 0;
    virtual void valueOverLimit(const char* value, size_t length) = 0;
    // A value's leading '[' that no ']' closes: the value ends at the next ';'.
    virtual void bracketNeverCloses(const char* open) = 0;
    // An entry: its key [key, key + keyLength) and value text [value,
    // valueEnd), told before the value is read.
    virtual void entry(const char* key, size_t keyLength, const char* value,
                       const char* valueEnd) = 0;
    // The value of that entry was read with type `type`; `close` is the ']'
    // matching its leading '[', or null when it has none that closes.
    virtual void valueRead(const char* value, const char* valueEnd, const char* close,
                           int32_t type) = 0;
    // A value text without '@' (`at` null) or with a type code `code` that is
    // none of the ten: kept as a string of the whole text.
    virtual void outsideFormat(const char* text, const char* at, int32_t code) = 0;
    // The payload [payload, payloadEnd) of an array of type `type` is about
    // to be cut into elements. Returning false keeps the observer away from
    // the elements (and the maps) of this array.
    virtual bool arrayPayload(int32_t type, const char* payload, const char* payloadEnd) = 0;
    // The payload [payload, payloadEnd) of a single value of type `type`
    // (int32, int64, float, bool or string) is about to be read.
    virtual void payloadRead(int32_t type, const char* payload, const char* payloadEnd) = 0;
    // The array element [element, elementEnd) is about to be read (in a map
    // array: before its map is).
    virtual void elementRead(const char* element, const char* elementEnd) = 0;
    // An array element starting at `element` that neither its separator nor
    // a ']' ends, or one over TypedValue::kMaxElementLength bytes: it and the
    // elements after it are dropped.
    virtual void elementNotEnded(const char* element) = 0;
    virtual void elementOverLimit(const char* element, size_t length) = 0;
};

// Reads the map text [text, end), which holds no zero byte, into `map` as
// FlattenableMap::unflatten() does, but without its heap budget and log-line
// cap, telling `observer` what it meets; returns the read's record. Not
// exported by librivo_utils: the tool links the library's objects. Defined
// with the reader (Reader.cpp).
ReadRecord readObserved(FlattenableMap& map, const char* text, const char* end,
                        ReadObserver& observer);

}  // namespace maptext
}  // namespace android
