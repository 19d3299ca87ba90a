#include "FlattenableMap/internal/EntryGathering.h"

#include <algorithm>
#include <cstdint>

#include <utility>
#include "FlattenableMap/internal/FormatTexts.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

EntryList::EntryList(size_t textLength, const char* reader)
    : mReader(reader),
      mTextLength(textLength),
      mBudget(textLength <= (SIZE_MAX - FlattenableMap::kHeapBytesPerRead) /
                                FlattenableMap::kHeapBytesPerTextByte
                  ? textLength * FlattenableMap::kHeapBytesPerTextByte +
                        FlattenableMap::kHeapBytesPerRead
                  : SIZE_MAX),
      mBudgetLeft(mBudget),
      mLines(FlattenableMap::kMaxLogLines) {}

EntryList::EntryList(Unbounded)
    : mReader(""), mTextLength(0), mBudget(SIZE_MAX), mBudgetLeft(SIZE_MAX), mLines(SIZE_MAX) {}

void EntryList::finish() const {
    if (mLines.leftOut() != 0) logLinesLeftOut(mReader, mLines.leftOut());
}

__attribute__((noinline)) void EntryList::overBudget() {
    if (!mOverBudget) logOverBudget(mReader, mBudget, mTextLength);
    mOverBudget = true;
}

BracketMatches::BracketMatches(const char* begin, const char* end) {
    std::vector<size_t> open;  // pairs whose '[' is not closed yet
    for (const char* p = begin; p != end; ++p) {
        if (*p == '[') {
            open.push_back(mPairs.size());
            mPairs.push_back({p, nullptr});
        } else if (*p == ']' && !open.empty()) {
            mPairs[open.back()].close = p;
            open.pop_back();
        }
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
        std::stable_sort(first, entries.end(), [](const PendingEntry& a, const PendingEntry& b) {
            return compareKeys(a, b) < 0;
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
