#include "FlattenableMap/internal/KeyOrder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// Out of line: Reader::unflattenAt recurses through nested maps, and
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
    // The gathered entries as a range: `map` is filled from them, and their
    // bounds are read once, not again after each entry stored.
    PendingEntry* const begin = entries.data() + base;
    PendingEntry* const end = entries.data() + entries.size();
    size_t stored = static_cast<size_t>(end - begin);
    if (!sorted) {
        for (const PendingEntry* entry = begin; entry + 1 < end; ++entry) {
            if (compareKeys(entry[0], entry[1]) == 0) --stored;
        }
    }
    map.setCapacity(stored);
    for (PendingEntry* entry = begin; entry != end; ++entry) {
        if (!sorted && entry + 1 != end && compareKeys(entry[0], entry[1]) == 0) continue;
        addEntry(map, String8(entry->key, entry->keyLength), std::move(entry->value));
    }
    entries.resize(base);
}

}  // namespace maptext
}  // namespace android
