// The value at one key path of a map text, read without reading the map:
// the path's syntax (as `rivo-utils get` names entries), the walk along it,
// and the reading of what it leads to. FlattenableMap::valueAtPath() is its
// public face; `rivo-utils get` walks with it too, and words its failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <utils/RefBase.h>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

class ReadState;

// A key as a path writes it: its bytes as they are (bare), or quoted as
// `rivo-utils` quotes keys: between two '"', each byte as it is but for the
// escapes \" \\ \n \r \t and \xHH (two hex digits, either case).
struct PathKey {
    const char* begin;  // bare: the key's first byte; quoted: the byte after the opening '"'
    const char* end;    // bare: after its last byte; quoted: the closing '"'
    bool quoted;

    // Whether the key's bytes are [key, key + length).
    bool matches(const char* key, size_t length) const {
        if (quoted) return quotedMatches(key, length);
        return static_cast<size_t>(end - begin) == length && std::memcmp(begin, key, length) == 0;
    }
    // The key's bytes written to `out`, which has room for end - begin of
    // them; returns their number.
    size_t copyBytes(char* out) const;

private:
    bool quotedMatches(const char* key, size_t length) const;
};

// The length of the quoted key at the start of [begin, end), both '"'
// included, or 0 when no well-formed one starts there.
size_t quotedKeyLength(const char* begin, const char* end);

// Why a path leads to nothing, at the byte `at` of the path (PathFailure).
enum class PathStop {
    kKeyNotQuoted,   // at a '"' that starts no well-formed quoted key
    kNoKey,          // `key`, starting at `at`, is not in its map
    kNoIndexNorEnd,  // after `key`, at `at`, neither "[<index>]" nor the path's end
    kNotMapArray,    // `key` holds a value of `type`, no map array to index
    kNoMapAtIndex,   // `key` holds `maps` maps, none at `index`
    kNoDotNorEnd,    // after `key`'s map `index`, at `at`, neither '.' nor the path's end
    kMapNoValue,     // the path ends at `key`'s map `index`, where only a value counts
};

// A map array the walk went through: the key, in the map before it, and the
// index of the map taken. `outer` is the step before, null for a key of the
// whole map.
struct PathStep {
    const PathStep* outer;
    PathKey key;
    size_t index;
};

// One way of reading the path that led to nothing. `outer` (the map arrays
// walked through to the map holding `key`, null at the top) lives only
// during the call that reports it.
struct PathFailure {
    size_t at;
    PathStop why;
    const PathStep* outer;
    PathKey key;   // not for kKeyNotQuoted
    int32_t type;  // kNotMapArray: the value's type code
    size_t maps;   // kNoMapAtIndex
    size_t index;  // kNoMapAtIndex, kNoDotNorEnd, kMapNoValue
};

// Told of every reading of a path that led to nothing.
class PathFailureSink {
public:
    virtual void fail(const PathFailure& failure) = 0;

protected:
    ~PathFailureSink() = default;
};

// How the text is read.
enum class ReadBound {
    kHeapBudget,  // as unflatten() reads it, within its heap budget
    kUnbounded,   // without the budget, as readObserved() (`rivo-utils check`) reads it
};

// What a path may lead to.
enum class PathTargets {
    kValues,         // an entry's value only (FlattenableMap::valueAtPath)
    kValuesAndMaps,  // a value, or a map of a map array (a path ending in "[<index>]")
};

// What a path leads to: an entry's value, or a map of a map array (a path
// ending in "[<index>]"); both null when it leads to nothing.
struct PathTarget {
    sp<TypedValue> value;
    sp<FlattenableMap> map;
};

// The target of the path [path, pathEnd) in the map text [text, end), which
// holds no zero byte: what reading the whole text into a map (as `bound`
// says) and following the path in it gives, as new objects of their own. The
// path is a key (bare or quoted: PathKey), then any number of "[<index>]"
// (decimal, at most 9 digits, a map of the map array held there, from 0)
// each followed by ".<key>" or ending the path. A bare key may hold '[' and
// '.': it ends at the path's end or at one of its '[', and of these readings
// the first that leads to a target of `targets` counts, shorter keys first
// (with kValues, a reading that ends at a map leads to nothing and the next
// one is tried). `sink`, when not null, is told of each reading that led to
// nothing. Writes no log line.
PathTarget lookUpPath(const char* text, const char* end, const char* path, const char* pathEnd,
                      ReadBound bound, PathTargets targets, PathFailureSink* sink);

// Whether a read of the map text [text, end) under its heap budget `budget`
// (ReadState::budget()) certainly makes every object it meets: a text of up
// to 4 KiB always does (HeapCost.h), a longer one when a bound of its
// read's charges, from its length and its counts of '=', ',', '\' and '[',
// fits the budget.
bool readCertainlyFits(const char* text, const char* end, size_t budget);

}  // namespace maptext
}  // namespace android
