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
// rounded up to two words, at least four words; a block of 128 KiB or more
// (which glibc maps apart) rounded up to whole pages of 4 KiB. That is
// glibc's malloc on 32 and 64 bits; bionic's allocators take no more for the
// sizes met here.
constexpr size_t heapBlockCost(size_t bytes) {
    constexpr size_t kWord = sizeof(size_t);
    constexpr size_t kMappedBlock = size_t{128} << 10;
    constexpr size_t kPage = 4096;
    if (bytes >= kMappedBlock) return (bytes + kWord + kPage - 1) & ~(kPage - 1);
    const size_t block = (bytes + kWord + 2 * kWord - 1) & ~(2 * kWord - 1);
    return block < 4 * kWord ? 4 * kWord : block;
}

// What the reader's objects take on the heap, the larger of the stand-in's
// and the platform's where they differ, from the sizes of the objects on the
// host being built for. Measured with a counting allocator (glibc) on x86-64
// with both builds and on 32-bit ARM with the stand-in: each figure below is
// at least what was measured.
struct HeapCost {
    // The block of counts that the platform's RefBase makes beside each
    // object (the stand-in's keeps its count inside): 32 bytes on x86-64.
    static constexpr size_t kCountBlock = heapBlockCost(sizeof(void*) + 4 * sizeof(int32_t));
    // The header of a buffer the platform shares (a String8's bytes, the
    // array of a KeyedVector): 24 bytes on x86-64.
    static constexpr size_t kSharedBufferHeader = 4 * sizeof(uint32_t) + sizeof(size_t);

    // A reference-counted object: its block, and the platform's count block.
    template <typename T>
    static constexpr size_t refCounted() {
        return heapBlockCost(sizeof(T)) + kCountBlock;
    }
    // A value from the read's pool: its count block (its slot is charged with
    // its chunk, valueChunk()).
    static constexpr size_t pooledValue() { return kCountBlock; }
    // A chunk of the value pool.
    static constexpr size_t valueChunk() { return heapBlockCost(sizeof(ValueChunk)); }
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
        return heapBlockCost(length + 1 + kSharedBufferHeader);
    }
    // The String8 of a string value, made with new, holding `length` bytes.
    static constexpr size_t stringValue(size_t length) {
        return heapBlockCost(sizeof(String8)) + string(length);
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
    // One entry's place in the array of a map (KeyedVector), and what the
    // array's block adds to its entries once per map (header and rounding).
    static constexpr size_t mapSlot() { return sizeof(String8) + sizeof(sp<TypedValue>); }
    static constexpr size_t kMapSlotsOverhead = heapBlockCost(kSharedBufferHeader);
    // A map of a map array: the map and its node in the list.
    static constexpr size_t mapElement() {
        return refCounted<FlattenableMap>() + listNode<sp<FlattenableMap>>();
    }
    // The array of `count` gathered entries.
    static constexpr size_t gathered(size_t count) {
        return count == 0 ? 0 : heapBlockCost(count * sizeof(PendingEntry));
    }
};

// This library's rule: any text of up to kReadWholeBytes reads whole. The
// units of text that cost the most per byte are a '\' in a map array (an
// empty map) and "=\" there (a map of one entry, empty key and empty string;
// two bytes); kFixedReadCost is what a read takes besides its elements at
// most (its top entry, the first value chunk, the entries' room ahead).
inline constexpr size_t kReadWholeBytes = 4096;
inline constexpr size_t kFixedReadCost = 16 * 1024;
inline constexpr size_t kEmptyMapByte = HeapCost::mapElement();
// A value's share of its chunk, and the two bytes of "=\" halved, rounded up.
inline constexpr size_t kChunkShare =
    (HeapCost::valueChunk() + kValuesPerChunk - 1) / kValuesPerChunk;
inline constexpr size_t kEmptyEntryMapByte =
    (HeapCost::mapElement() + HeapCost::mapSlot() + HeapCost::kMapSlotsOverhead +
     HeapCost::pooledValue() + kChunkShare + HeapCost::stringValue(0) + 1) /
    2;
inline constexpr size_t kCostliestByte =
    kEmptyMapByte > kEmptyEntryMapByte ? kEmptyMapByte : kEmptyEntryMapByte;
static_assert(FlattenableMap::kHeapBytesPerRead >=
                  kReadWholeBytes * (kCostliestByte - FlattenableMap::kHeapBytesPerTextByte) +
                      kFixedReadCost,
              "a text of up to 4 KiB reads whole");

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
// starts, by the rule that EntryList::valueEndSearchStart states. `index` is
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
//  - heap: each object the read makes is charged what it takes (HeapCost)
//    before it is made, against a budget of
//    FlattenableMap::kHeapBytesPerTextByte times the text's length plus
//    FlattenableMap::kHeapBytesPerRead, at most
//    FlattenableMap::kMaxHeapBytesPerRead; what goes during the read is
//    given back. The first charge that does not fit logs one error line
//    (always written) and sets isOverBudget(); no later charge fits, and the
//    reader makes nothing more.
class EntryList {
public:
    // A read of the text [text, end); `reader` is "" for a map text,
    // "TypedValue " for a value text (the start of its log lines).
    EntryList(const char* text, const char* end, const char* reader);
    // A read of [text, end) without either bound (`rivo-utils check`, which
    // reports what the text holds, however much).
    struct Unbounded {};
    EntryList(Unbounded, const char* text, const char* end);
    // A read of [text, end) that writes no log line: under the heap budget of
    // the first constructor (`bounded`), or without it (FlattenableMap::
    // valueAtPath, which reads part of a text as unflatten() reads it, and
    // rivo-utils get, which reads it as check does).
    struct Quiet {
        bool bounded;
    };
    EntryList(Quiet quiet, const char* text, const char* end);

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
    // Takes a new chunk of values from the budget when the next value needs
    // one; false when it does not fit.
    bool roomForValue() { return !values.needsChunk() || charge(HeapCost::valueChunk()); }
    // Makes room for one more entry in `entries`, charging the larger array
    // when it grows (the smaller one is given back once the entries moved);
    // false (over the budget) when that does not fit.
    bool roomForEntry() {
        const size_t capacity = entries.capacity();
        if (entries.size() < capacity) return true;
        return growEntries(capacity < 8 ? 8 : 2 * capacity);
    }
    // Makes room ahead for `count` entries when the budget has it; nothing
    // when it does not.
    void reserveEntries(size_t count) {
        if (count > entries.capacity() && HeapCost::gathered(count) <= mBudgetLeft) {
            growEntries(count);
        }
    }
    bool isOverBudget() const { return mOverBudget; }
    // The read's heap budget (SIZE_MAX for a read without it).
    size_t budget() const { return mBudget; }

    // Where the search for the ';' that ends the value starting at `value`
    // (below `end`, or at it) starts: at the ']' that matches a leading '[',
    // so that an array keeps its inner ';' and '='. This library's rule for a
    // '[' that never closes: the search starts at the value's first byte, as
    // for a value without brackets, so that the entry does not swallow the
    // entries after it. The first such '[' of the read makes the index of
    // brackets (BracketMatches) that answers every later one, charged to the
    // budget: when it does not fit, the read is over its budget and no later
    // charge succeeds.
    const char* valueEndSearchStart(const char* value, const char* end) {
        return searchStartByBrackets(value, end, mBrackets.get(),
                                     [this](const char* from) { indexBrackets(from); });
    }
    // Ends the read: writes the line counting the log lines left out, if any.
    void finish() const;

private:
    void overBudget();
    // Makes the index of brackets of [from, the end of the read's text).
    void indexBrackets(const char* from);
    // Grows `entries` to `capacity`, charged; false when it does not fit.
    bool growEntries(size_t capacity);

    const char* mReader;
    const char* mTextEnd;
    std::unique_ptr<BracketMatches> mBrackets;  // made at the first '[' that never closes
    size_t mTextLength;
    size_t mBudget;
    size_t mBudgetLeft;
    LogLineCap mLines;
    bool mOverBudget = false;
    bool mQuiet = false;
};

// What a read charged for `value`, made by that read, and for all it holds,
// as it holds it now (TypedValue.cpp): given back when a later value of the
// same key replaces it.
size_t heldCost(const TypedValue& value);

using Entries = KeyedVector<String8, sp<TypedValue>>;

// Stores the entries gathered at entries[base...] into `map` in key order and
// removes them from `entries`. `ascending` (`descending`): every key was above
// (below) the one before. Of equal keys the last in the text is stored.
void storeInKeyOrder(Entries& map, std::vector<PendingEntry>& entries, size_t base, bool ascending,
                     bool descending);

}  // namespace maptext
}  // namespace android
