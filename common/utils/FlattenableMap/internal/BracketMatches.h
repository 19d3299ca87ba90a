// Where a value of a map text ends: the ']' that matches a value's leading
// '[', found by a bracket scan or, once a '[' never closes, by an index of
// the rest of the text (BracketMatches).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/HeapCost.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// The ']' that matches each '[' of a text from some point on, found in one
// pass, so that a text of many '[' that never close is still read in time
// linear in its length. The match of a '[' lies wherever a bracket scan from
// it first closes, whatever the scan started from, so one index of the rest
// of the read's text answers the values of every map in it. It holds one
// word per '[' (the array is also the stack of the ones still open while it
// is built).
class BracketMatches {
public:
    // The heap the index of [begin, end) takes: one block of a word per '['.
    static size_t heapCost(const char* begin, const char* end) {
        return heapBlockCost(countByte(begin, end, '[') * sizeof(size_t));
    }
    // Indexes [begin, end).
    BracketMatches(const char* begin, const char* end);

    // The ']' that matches the '[' at `bracket` (at or after the index's
    // begin) before `end`, or null when none does. Each call asks for a '['
    // after the one before.
    const char* closeOf(const char* bracket, const char* end) {
        mOrdinal += countByte(mCounted, bracket, '[');
        mCounted = bracket;
        const size_t close = mCloses[mOrdinal];
        return close != kNone && mBegin + close < end ? mBegin + close : nullptr;
    }

private:
    static constexpr size_t kNone = SIZE_MAX;

    const char* mBegin;
    std::unique_ptr<size_t[]> mCloses;  // of each '[' in order: its ']' from mBegin, or kNone
    const char* mCounted;               // the '[' before it are counted in mOrdinal
    size_t mOrdinal = 0;
};

// Where the search for the ';' that ends the value at `value` (below `end`)
// starts, by the rule that ReadState::valueEndSearchStart states. `index` is
// the index of brackets made so far, null until the first '[' that never
// closes, which calls `makeIndex(from)` to index [from, the text's end).
template <typename MakeIndex>
const char* searchStartByBrackets(const char* value, const char* end, BracketMatches* index,
                                  MakeIndex makeIndex) {
    if (value == end || *value != '[') return value;
    if (index != nullptr) {
        const char* const close = index->closeOf(value, end);
        return close != nullptr ? close : value;
    }
    const char* const close = matchingBracket(value, end);
    if (close != nullptr) return close;
    makeIndex(value + 1);
    return value;
}

// The same outside a read (the writer's checks of a text it wrote): the
// index `matches`, of [value, end) on, is made uncharged when needed.
inline const char* valueEndSearchStart(const char* value, const char* end,
                                       std::unique_ptr<BracketMatches>& matches) {
    return searchStartByBrackets(value, end, matches.get(), [&](const char* from) {
        matches.reset(new BracketMatches(from, end));
    });
}

}  // namespace maptext
}  // namespace android
