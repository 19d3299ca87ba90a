// The map-text reader: reading a map text into a FlattenableMap and a value
// text into a TypedValue, in one place (Reader.cpp). Reader is the friend of
// FlattenableMap that fills a map's entries; ReadState is the state of one
// read (its gathered entries, its value pool, its observer, its log-line cap
// and its heap budget), passed to every part of the reader as `read`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <FlattenableMap.h>
#include <TypedValue.h>

#include "FlattenableMap/internal/BracketMatches.h"
#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/FormatTexts.h"
#include "FlattenableMap/internal/HeapCost.h"
#include "FlattenableMap/internal/KeyOrder.h"
#include "FlattenableMap/internal/Outcome.h"
#include "FlattenableMap/internal/ReadObserver.h"
#include "FlattenableMap/internal/ValuePool.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// The state of one read of a map or value text (the only one: every part of
// the reader takes it as `read`). One state serves a map and all the maps
// nested in its values; each map read gathers its entries at the end of
// `entries` and leaves it as it found it. `observer`, null in the normal path, is
// told what the reader meets (ReadObserver.h). The values of the map and of
// its nested maps come from `values` (ValuePool.h).
//
// It also holds the read's two bounds (this library's rules):
//  - log lines: of the events note() records, the first
//    FlattenableMap::kMaxLogLines are written, the others only counted
//    (LogLineCap); finish() writes one line with that count;
//  - heap: each object the read makes is charged what it takes (HeapCost)
//    before it is made, against a budget of
//    FlattenableMap::kHeapBytesPerTextByte times the text's length plus
//    FlattenableMap::kHeapBytesPerRead, at most
//    FlattenableMap::kMaxHeapBytesPerRead; what goes during the read is
//    given back. The first charge that does not fit logs one error line
//    (always written) and sets isOverBudget(); no later charge fits, and the
//    reader makes nothing more.
class ReadState {
public:
    // A read of the text [text, end); `reader` is "" for a map text,
    // "TypedValue " for a value text (the start of its log lines).
    ReadState(const char* text, const char* end, const char* reader);
    // A read of [text, end) without either bound (`rivo-utils check`, which
    // reports what the text holds, however much).
    struct Unbounded {};
    ReadState(Unbounded, const char* text, const char* end);
    // A read of [text, end) that writes no log line (its record still notes
    // what it met): under the heap budget of the first constructor
    // (`bounded`), or without it (FlattenableMap::valueAtPath, which reads
    // part of a text as unflatten() reads it, and `rivo-utils get`, which
    // reads it as check does).
    struct Quiet {
        bool bounded;
    };
    ReadState(Quiet quiet, const char* text, const char* end);

    std::vector<PendingEntry> entries;
    ReadObserver* observer = nullptr;
    ValuePool values;
    // What the read met (Outcome.h); its log lines are written from it.
    ReadRecord record;

    // Records the event `kind` of the text [from, to) (`length` as
    // ReadEvent states) and writes its log line when the cap admits one.
    void note(ReadEventKind kind, const char* from, const char* to, size_t length);
    // A map read over the budget stopped in its entry whose key begins at
    // `key` (ReadRecord::placeStop()).
    void placeStop(const char* key) { record.placeStop(static_cast<size_t>(key - mText)); }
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
    bool isOverBudget() const { return record.overBudget(); }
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
    // Ends the read: writes the line counting the log lines left out, if
    // any, and notes that count in `record`.
    void finish();

private:
    void overBudget();
    // Makes the index of brackets of [from, the end of the read's text).
    void indexBrackets(const char* from);
    // Grows `entries` to `capacity`, charged; false when it does not fit.
    bool growEntries(size_t capacity);

    const char* mText;
    const char* mTextEnd;
    std::unique_ptr<BracketMatches> mBrackets;  // made at the first '[' that never closes
    size_t mBudget;
    size_t mBudgetLeft;
    LogLineCap mLines;
    bool mQuiet = false;
};

// The reader proper: FlattenableMap::unflatten(), the TypedValue text
// constructor and readObserved() start a read here with a ReadState of their
// own.
class Reader {
public:
    // Reads the map text [text, end), which holds no zero byte, into `map` at
    // nesting depth `depth` (0 for the map being read): replaces its content
    // by the entries read, as FlattenableMap::unflatten() states. The entries
    // are gathered at the end of `read.entries`, which is left as it was.
    static void unflattenAt(FlattenableMap& map, const char* text, const char* end, int depth,
                            ReadState& read);
    // Fills `value`, fresh from the default constructor, from the value text
    // [text, end), which holds no zero byte, as TypedValue's text constructor
    // states. The maps of a map array are read at depth `depth` + 1. False,
    // the value left without a type, when the payload does not fit in the
    // read's heap budget.
    static bool parse(TypedValue& value, const char* text, const char* end, int depth,
                      ReadState& read);
};

// What a read charged for `value`, made by that read, and for all it holds,
// as it holds it now: given back when a later value of the same key replaces
// it.
size_t heldCost(const TypedValue& value);

// Cuts the array payload [payload, payloadEnd). Its first and last bytes are
// taken to be the brackets and are not examined. It announces 1 plus the
// number of separators between them (0 for a payload of two bytes or fewer).
// Each element ends at the next separator or, when none is left, at the last
// ']', so the last element runs to the closing bracket whatever it holds;
// `addElement(begin, end)` takes each, and ends the cutting by returning
// false (the read is over its heap budget). An element over
// TypedValue::kMaxElementLength bytes, or one that neither ends, is noted in
// `read` (its log line quotes the text from the element to `valueEnd`, the
// end of the whole value text) and ends the cutting; `observer`, when not null, is told of it and
// of each element taken. Returns the announced count.
template <typename AddElement>
size_t cutElements(const char* payload, const char* payloadEnd, const char* valueEnd,
                   char separator, ReadObserver* observer, ReadState& read, AddElement addElement) {
    if (payloadEnd - payload <= 2) return 0;
    const size_t announced = 1 + countByte(payload + 1, payloadEnd - 1, separator);
    const char* cursor = payload + 1;
    for (size_t i = 0; i < announced; ++i) {
        const char* elementEnd = findFirst(cursor, payloadEnd, separator);
        if (elementEnd == nullptr) elementEnd = findLast(cursor, payloadEnd, ']');
        const size_t length =
            static_cast<size_t>((elementEnd != nullptr ? elementEnd : payloadEnd) - cursor);
        if (elementEnd == nullptr || length > TypedValue::kMaxElementLength) {
            read.note(elementEnd == nullptr ? ReadEventKind::kElementNotEnded
                                            : ReadEventKind::kElementOverLength,
                      cursor, valueEnd, length);
            if (observer != nullptr) {
                if (elementEnd == nullptr) {
                    observer->elementNotEnded(cursor);
                } else {
                    observer->elementOverLimit(cursor, length);
                }
            }
            break;
        }
        if (observer != nullptr) observer->elementRead(cursor, elementEnd);
        if (!addElement(cursor, elementEnd)) break;
        cursor = elementEnd + 1;
    }
    return announced;
}

}  // namespace maptext
}  // namespace android
