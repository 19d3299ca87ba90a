// KeyedVector<K, V>: one array of (key, value) pairs sorted by key, at most
// one pair per key. Lookups bisect; inserting or removing moves the pairs
// after the position (by move, not copy). Keys are ordered by operator<.
//
// Host additions, which the platform's KeyedVector lacks, are marked as such
// and hidden when RIVO_PLATFORM_API_ONLY is defined.
#pragma once

#include <sys/types.h>
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include <utils/Errors.h>

namespace android {
// The stand-in's own symbols: see <rivo_standin/config.h>.
inline namespace rivo_standin {

template <typename K, typename V>
class KeyedVector {
public:
    KeyedVector() = default;
    virtual ~KeyedVector() = default;
    KeyedVector(const KeyedVector&) = default;
    KeyedVector(KeyedVector&&) noexcept = default;
    KeyedVector& operator=(const KeyedVector&) = default;
    KeyedVector& operator=(KeyedVector&&) noexcept = default;

    size_t size() const { return mItems.size(); }
    bool isEmpty() const { return mItems.empty(); }
    size_t capacity() const { return mItems.capacity(); }
    ssize_t setCapacity(size_t n) {
        mItems.reserve(n);
        return static_cast<ssize_t>(mItems.capacity());
    }
    void clear() { mItems.clear(); }

    // Position of `key`, or NAME_NOT_FOUND (negative) when absent.
    ssize_t indexOfKey(const K& key) const {
        const size_t i = lowerBound(key);
        if (i < mItems.size() && !(key < mItems[i].first)) return static_cast<ssize_t>(i);
        return NAME_NOT_FOUND;
    }
    // The value of `key`; `key` must be present.
    const V& valueFor(const K& key) const {
        return mItems[static_cast<size_t>(indexOfKey(key))].second;
    }
    const K& keyAt(size_t index) const { return mItems[index].first; }
    const V& valueAt(size_t index) const { return mItems[index].second; }
    V& editValueAt(size_t index) { return mItems[index].second; }
    // The value of `key`, writable; `key` must be present.
    V& editValueFor(const K& key) { return mItems[static_cast<size_t>(indexOfKey(key))].second; }
    // Sets the value at `index`. Returns `index`, or BAD_INDEX (nothing
    // changed) when it is not below size().
    ssize_t replaceValueAt(size_t index, const V& value) {
        if (index >= mItems.size()) return BAD_INDEX;
        mItems[index].second = value;
        return static_cast<ssize_t>(index);
    }
    const V& operator[](size_t index) const { return valueAt(index); }

    // Inserts the pair at its place in key order, or replaces the value of an
    // equal key. Returns the pair's position.
    ssize_t add(const K& key, const V& value) { return put(K(key), V(value)); }
#ifndef RIVO_PLATFORM_API_ONLY
    // Host addition: add() of a pair it takes instead of copying.
    ssize_t add(K&& key, V&& value) { return put(std::move(key), std::move(value)); }
#endif
    // Builds the pair first, removes an equal key's pair, then adds.
    ssize_t replaceValueFor(const K& key, const V& value) { return put(K(key), V(value)); }
    // Removes the pair of `key`. Returns its former position, or
    // NAME_NOT_FOUND.
    ssize_t removeItem(const K& key) {
        const ssize_t i = indexOfKey(key);
        if (i >= 0) mItems.erase(mItems.begin() + i);
        return i;
    }
    ssize_t removeItemsAt(size_t index, size_t count = 1) {
        if (index > mItems.size() || count > mItems.size() - index) return BAD_INDEX;
        mItems.erase(mItems.begin() + index, mItems.begin() + index + count);
        return static_cast<ssize_t>(index);
    }

private:
    size_t lowerBound(const K& key) const {
        size_t lo = 0;
        size_t hi = mItems.size();
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (mItems[mid].first < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    ssize_t put(K&& key, V&& value) {
        // Appending in key order costs no bisection and no moves.
        size_t i;
        if (mItems.empty() || mItems.back().first < key) {
            i = mItems.size();
        } else {
            i = lowerBound(key);
            if (i < mItems.size() && !(key < mItems[i].first)) {
                mItems[i].second = std::move(value);
                return static_cast<ssize_t>(i);
            }
        }
        mItems.emplace(mItems.begin() + i, std::move(key), std::move(value));
        return static_cast<ssize_t>(i);
    }

    std::vector<std::pair<K, V>> mItems;
};

}  // namespace rivo_standin
}  // namespace android
