// Gathering the entries of a map text: where a value ends (bracket matches),
// the order of keys, and storing the gathered entries into the map in key
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <TypedValue.h>
#include <utils/KeyedVector.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/ValuePool.h"

namespace android {
namespace maptext __attribute__((visibility("hidden"))) {

class ReadObserver;

// The order of keys: unsigned bytes, a key that begins another first (the
// order of strcmp for keys without zero bytes).
inline int compareKeys(const char* a, size_t aLength, const char* b, size_t bLength) {
    const size_t common = aLength < bLength ? aLength : bLength;
    // Keys are short and often share a beginning: the first bytes are
    // compared here, the rest by memcmp.
    const size_t head = common < 32 ? common : 32;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= head; i += sizeof(uint64_t)) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y) break;
    }
    for (; i < head; ++i) {
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
    const int order = common > head ? std::memcmp(a + head, b + head, common - head) : 0;
    if (order != 0) return order;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

// An entry that reading a map text gathers before it is stored: the key's
// bytes in the text, and the value.
struct PendingEntry {
    const char* key;
    size_t keyLength;
    sp<TypedValue> value;
};

inline int compareKeys(const PendingEntry& a, const PendingEntry& b) {
    return compareKeys(a.key, a.keyLength, b.key, b.keyLength);
}

// The entries gathered while a map text is read. One list serves a map and
// all the maps nested in its values; each map read works at the end of the
// list and leaves it as it found it. `observer`, null in the normal path, is
// told what the reader meets (ReadObserver.h). The values of the map and of
// its nested maps come from `values` (ValuePool.h).
class EntryList {
public:
    std::vector<PendingEntry> entries;
    ReadObserver* observer = nullptr;
    ValuePool values;
};

// The matching ']' of every '[' in [begin, end), found in one pass. It is
// made once a bracket scan has run to the end of a text without closing:
// from then on every '[' is answered from it, so that a text of many '[' that
// never close is still read in time linear in its length.
class BracketMatches {
public:
    BracketMatches(const char* begin, const char* end);

    // The ']' that matches the '[' at `bracket`, or null when none does.
    // Each call asks for a '[' after the one before.
    const char* closeOf(const char* bracket) {
        while (mNext < mPairs.size() && mPairs[mNext].open < bracket) ++mNext;
        return mNext < mPairs.size() && mPairs[mNext].open == bracket ? mPairs[mNext].close : nullptr;
    }

private:
    struct Pair {
        const char* open;
        const char* close;
    };
    std::vector<Pair> mPairs;  // in the order of their '['
    size_t mNext = 0;
};

// Where the search for the ';' that ends the value starting at `value` (below
// `end`, or at it) starts: at the ']' that matches a leading '[', so that an
// array keeps its inner ';' and '='. This library's rule for a '[' that never
// closes: the search starts at the value's first byte, as for a value without
// brackets, so that the entry does not swallow the entries after it.
// `matches` is made at the first such '[' and answers all later ones.
inline const char* valueEndSearchStart(const char* value, const char* end, std::unique_ptr<BracketMatches>& matches) {
    if (value == end || *value != '[') return value;
    if (matches != nullptr) {
        const char* const close = matches->closeOf(value);
        return close != nullptr ? close : value;
    }
    const char* const close = matchingBracket(value, end);
    if (close != nullptr) return close;
    matches.reset(new BracketMatches(value + 1, end));
    return value;
}

using Entries = KeyedVector<String8, sp<TypedValue>>;

// Stores the entries gathered at entries[base...] into `map` in key order and
// removes them from `entries`. `ascending` (`descending`): every key was above
// (below) the one before. Of equal keys the last in the text is stored.
void storeInKeyOrder(Entries& map, std::vector<PendingEntry>& entries, size_t base, bool ascending,
                     bool descending);

}  // namespace maptext
}  // namespace android
