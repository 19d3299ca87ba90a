#include "FlattenableMap/internal/EntryGathering.h"

#include <algorithm>
#include <cstdint>

#include <utility>
#include "FlattenableMap/internal/FormatTexts.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

namespace {

// The budget of a read of `textLength` bytes: kHeapBytesPerTextByte per byte
// plus kHeapBytesPerRead, at most kMaxHeapBytesPerRead (saturating: no
// length overflows it).
size_t readBudget(size_t textLength) {
    constexpr size_t kCap = FlattenableMap::kMaxHeapBytesPerRead;
    constexpr size_t kPerRead = FlattenableMap::kHeapBytesPerRead;
    static_assert(kCap >= kPerRead, "the cap leaves a read its allowance");
    if (textLength > (kCap - kPerRead) / FlattenableMap::kHeapBytesPerTextByte) return kCap;
    return textLength * FlattenableMap::kHeapBytesPerTextByte + kPerRead;
}

}  // namespace

EntryList::EntryList(const char* text, const char* end, const char* reader)
    : mReader(reader),
      mTextEnd(end),
      mTextLength(static_cast<size_t>(end - text)),
      mBudget(readBudget(mTextLength)),
      mBudgetLeft(mBudget),
      mLines(FlattenableMap::kMaxLogLines) {}

EntryList::EntryList(Unbounded, const char* text, const char* end)
    : mReader(""),
      mTextEnd(end),
      mTextLength(static_cast<size_t>(end - text)),
      mBudget(SIZE_MAX),
      mBudgetLeft(SIZE_MAX),
      mLines(SIZE_MAX) {}

EntryList::EntryList(Quiet quiet, const char* text, const char* end)
    : mReader(""),
      mTextEnd(end),
      mTextLength(static_cast<size_t>(end - text)),
      mBudget(quiet.bounded ? readBudget(mTextLength) : SIZE_MAX),
      mBudgetLeft(mBudget),
      mLines(0),
      mQuiet(true) {}

void EntryList::finish() const {
    if (mLines.leftOut() != 0 && !mQuiet) logLinesLeftOut(mReader, mLines.leftOut());
}

__attribute__((noinline)) void EntryList::overBudget() {
    if (!mOverBudget && !mQuiet) logOverBudget(mReader, mBudget, mTextLength);
    // Nothing more fits: every later charge fails.
    mBudgetLeft = 0;
    mOverBudget = true;
}

bool EntryList::growEntries(size_t capacity) {
    const size_t before = entries.capacity();
    if (!charge(HeapCost::gathered(capacity))) return false;
    entries.reserve(capacity);
    refund(HeapCost::gathered(before));
    return true;
}

void EntryList::indexBrackets(const char* from) {
    if (charge(BracketMatches::heapCost(from, mTextEnd)))
        mBrackets.reset(new BracketMatches(from, mTextEnd));
}

BracketMatches::BracketMatches(const char* begin, const char* end)
    : mBegin(begin), mCloses(new size_t[countByte(begin, end, '[')]), mCounted(begin) {
    // While a '[' is open its slot links to the one open below it (kNone for
    // none); once closed it holds its ']'.
    size_t open = kNone;  // the innermost '[' still open
    size_t next = 0;      // the next '[' met
    for (const char* p = begin; p != end; ++p) {
        if (*p == '[') {
            mCloses[next] = open;
            open = next++;
        } else if (*p == ']' && open != kNone) {
            const size_t below = mCloses[open];
            mCloses[open] = static_cast<size_t>(p - begin);
            open = below;
        }
    }
    while (open != kNone) {
        const size_t below = mCloses[open];
        mCloses[open] = kNone;
        open = below;
    }
}

// Out of line: FlattenableMap::unflattenAt recurses through nested maps, and
// its frame stays small without this.
__attribute__((noinline)) void storeInKeyOrder(Entries& map, std::vector<PendingEntry>& entries,
                                               size_t base, bool ascending, bool descending) {
    const auto first = entries.begin() + static_cast<ptrdiff_t>(base);
    const bool sorted = ascending || descending;
    if (descending && !ascending) {
        std::reverse(first, entries.end());
    } else if (!sorted) {
        // Stable without a buffer of its own: the keys lie in the text in
        // the order they were gathered, so of equal keys the one at the
        // lower address comes first.
        std::sort(first, entries.end(), [](const PendingEntry& a, const PendingEntry& b) {
            const int order = compareKeys(a, b);
            return order != 0 ? order < 0 : a.key < b.key;
        });
    }
    // Of equal keys the last in the text wins: the sort kept them in text
    // order, and only the last of each run is stored. Keys that all ascend or
    // all go back hold no two equal ones.
    size_t stored = entries.size() - base;
    if (!sorted) {
        for (size_t i = base; i + 1 < entries.size(); ++i) {
            if (compareKeys(entries[i], entries[i + 1]) == 0) --stored;
        }
    }
    map.setCapacity(stored);
    for (size_t i = base; i < entries.size(); ++i) {
        if (!sorted && i + 1 < entries.size() && compareKeys(entries[i], entries[i + 1]) == 0)
            continue;
        // The platform's add() copies the pair it is given: the value is
        // moved in after, so that its count is not taken and dropped again.
        const ssize_t index =
            map.add(String8(entries[i].key, entries[i].keyLength), sp<TypedValue>());
        map.editValueAt(static_cast<size_t>(index)) = std::move(entries[i].value);
    }
    entries.resize(base);
}

}  // namespace maptext
}  // namespace android
