// Gathering the entries of a map text: where a value ends (bracket matches),
// the order of keys, and storing the gathered entries into the map in key
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <utils/KeyedVector.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/FormatTexts.h"
#include "FlattenableMap/internal/ValuePool.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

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
        if (a[i] != b[i])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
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

// The heap one block of `bytes` takes: the allocator's word before it, and
// rounded up to two words, at least four words (glibc's malloc on 32 and 64
// bits; bionic's allocators take no more for the sizes met here).
constexpr size_t heapBlockCost(size_t bytes) {
    constexpr size_t kWord = sizeof(size_t);
    const size_t block = (bytes + kWord + 2 * kWord - 1) & ~(2 * kWord - 1);
    return block < 4 * kWord ? 4 * kWord : block;
}

// Estimates of the heap the reader's objects take, the larger of the
// stand-in's and the platform's where they differ, from the sizes of the
// objects on the host being built for.
struct HeapCost {
    // A reference-counted object: its block, and the block of counts that the
    // platform's RefBase makes beside it (the stand-in's has none).
    template <typename T>
    static constexpr size_t refCounted() {
        return heapBlockCost(sizeof(T)) + heapBlockCost(4 * sizeof(void*));
    }
    // A String8 of `length` bytes: none when empty. A String8 larger than a
    // pointer (the stand-in's) keeps texts of up to its size less two words
    // and the zero inside itself, longer ones in a block of their bytes and
    // the zero; one of a pointer's size (the platform's) keeps every other
    // text in a shared buffer: its bytes, the zero and the buffer's header.
    static constexpr size_t string(size_t length) {
        if (length == 0) return 0;
        if (sizeof(String8) > sizeof(const char*)) {
            return length < sizeof(String8) - 2 * sizeof(void*) ? 0 : heapBlockCost(length + 1);
        }
        return heapBlockCost(length + 1 + 4 * sizeof(uint32_t) + sizeof(size_t));
    }
    // One node of a List<T>: two links and the element.
    template <typename T>
    static constexpr size_t listNode() {
        return heapBlockCost(2 * sizeof(void*) + sizeof(T));
    }
    // A List<T> made with new, and the end node the platform's list makes.
    template <typename T>
    static constexpr size_t list() {
        return heapBlockCost(sizeof(List<T>)) + listNode<T>();
    }
};

// The state of one read of a map or value text. One list serves a map and
// all the maps nested in its values; each map read works at the end of the
// list and leaves it as it found it. `observer`, null in the normal path, is
// told what the reader meets (ReadObserver.h). The values of the map and of
// its nested maps come from `values` (ValuePool.h).
//
// It also holds the read's two bounds (this library's rules):
//  - log lines: the first FlattenableMap::kMaxLogLines that mayLog() admits
//    are written, the others only counted (LogLineCap); finish() writes one
//    line with that count;
//  - heap: the objects the read makes are charged by their estimated cost
//    (HeapCost) against a budget of FlattenableMap::kHeapBytesPerTextByte
//    times the text's length plus FlattenableMap::kHeapBytesPerRead. The
//    first charge that does not fit logs one error line (always written) and
//    sets overBudget(); the reader then makes nothing more.
class EntryList {
public:
    // A read of a text of `textLength` bytes; `reader` is "" for a map text,
    // "TypedValue " for a value text (the start of its log lines).
    EntryList(size_t textLength, const char* reader);
    // A read without either bound (`rivo-utils check`, which reports what
    // the text holds, however much).
    struct Unbounded {};
    explicit EntryList(Unbounded);

    std::vector<PendingEntry> entries;
    ReadObserver* observer = nullptr;
    ValuePool values;

    // Whether the next log line of the read may be written; counts it.
    bool mayLog() { return mLines.admit(); }
    // Takes `bytes` from the budget; false (and the error line, the first
    // time) when they do not fit.
    bool charge(size_t bytes) {
        if (bytes <= mBudgetLeft) {
            mBudgetLeft -= bytes;
            return true;
        }
        overBudget();
        return false;
    }
    // Gives back `bytes` charged for an object that has gone.
    void refund(size_t bytes) { mBudgetLeft += bytes; }
    bool isOverBudget() const { return mOverBudget; }
    // Ends the read: writes the line counting the log lines left out, if any.
    void finish() const;

private:
    void overBudget();

    const char* mReader;
    size_t mTextLength;
    size_t mBudget;
    size_t mBudgetLeft;
    LogLineCap mLines;
    bool mOverBudget = false;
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
        return mNext < mPairs.size() && mPairs[mNext].open == bracket ? mPairs[mNext].close
                                                                      : nullptr;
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
inline const char* valueEndSearchStart(const char* value, const char* end,
                                       std::unique_ptr<BracketMatches>& matches) {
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
