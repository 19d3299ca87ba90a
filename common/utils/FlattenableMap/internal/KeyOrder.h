// The order of keys in a map, and the entries a read gathers before it
// stores them into the map in that order (the last of equal keys winning).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <TypedValue.h>
#include <utils/KeyedVector.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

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

using Entries = KeyedVector<String8, sp<TypedValue>>;

// Stores `value` under `key` in `map`, in place of an equal key's value. The
// platform's add() copies the pair it is given: the key is added with a null
// value and the value moved in after, so that its count is not taken and
// dropped again. `value` must not refer to the entry it replaces.
inline void addEntry(Entries& map, const String8& key, sp<TypedValue>&& value) {
    const ssize_t index = map.add(key, sp<TypedValue>());
    map.editValueAt(static_cast<size_t>(index)) = std::move(value);
}

// Stores the entries gathered at entries[base...] into `map` in key order and
// removes them from `entries`. `ascending` (`descending`): every key was above
// (below) the one before. Of equal keys the last in the text is stored.
void storeInKeyOrder(Entries& map, std::vector<PendingEntry>& entries, size_t base, bool ascending,
                     bool descending);

}  // namespace maptext
}  // namespace android
