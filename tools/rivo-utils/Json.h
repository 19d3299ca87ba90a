// The JSON document type of decode --json and encode: members keep their
// order, and non-integer numbers are single-precision floats, read with
// strtof and written as the shortest text that reads back as the same float,
// so a float value crosses JSON without any rounding of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace rivo_tool {

// The object type of Json: nlohmann::ordered_map (members in the order they
// were added; adding a key that is already there leaves the member where it
// is, so the parser's last value of a repeated key wins in the first key's
// place), with lookups in constant time on average once an object has more
// than kLinearLookupLimit members. Smaller objects, such as the
// {"type", "value"} pair of each entry, are searched in place and carry no
// index. The index holds positions by key hash and is brought up to date at
// the next lookup: appended members are added to it, any removal drops it.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
struct IndexedOrderedMap : nlohmann::ordered_map<Key, T, IgnoredLess, Allocator> {
    using Base = nlohmann::ordered_map<Key, T, IgnoredLess, Allocator>;
    using typename Base::const_iterator;
    using typename Base::Container;
    using typename Base::iterator;
    using typename Base::key_type;
    using typename Base::size_type;
    using typename Base::value_type;

    static constexpr size_t kLinearLookupLimit = 8;

    IndexedOrderedMap() = default;
    explicit IndexedOrderedMap(const Allocator& alloc) : Base(alloc) {}
    template <class It>
    IndexedOrderedMap(It first, It last, const Allocator& alloc = Allocator())
        : Base(first, last, alloc) {}
    IndexedOrderedMap(std::initializer_list<value_type> init, const Allocator& alloc = Allocator())
        : Base(init, alloc) {}
    IndexedOrderedMap(const IndexedOrderedMap& other) : Base(other) {}
    IndexedOrderedMap(IndexedOrderedMap&& other) noexcept : Base(std::move(other)) {
        other.dropIndex();
    }
    IndexedOrderedMap& operator=(const IndexedOrderedMap& other) {
        Base::operator=(other);
        dropIndex();
        return *this;
    }
    IndexedOrderedMap& operator=(IndexedOrderedMap&& other) noexcept {
        Base::operator=(std::move(other));
        dropIndex();
        other.dropIndex();
        return *this;
    }

    std::pair<iterator, bool> emplace(const key_type& key, T&& t) {
        const size_t pos = position(key);
        if (pos != this->size()) return {this->begin() + pos, false};
        makeRoomForOne();
        Container::emplace_back(key, std::forward<T>(t));
        return {std::prev(this->end()), true};
    }
    T& operator[](const key_type& key) { return emplace(key, T{}).first->second; }
    const T& operator[](const key_type& key) const { return at(key); }

    T& at(const key_type& key) {
        const size_t pos = position(key);
        if (pos == this->size()) throw std::out_of_range("key not found");
        return Container::operator[](pos).second;
    }
    const T& at(const key_type& key) const {
        const size_t pos = position(key);
        if (pos == this->size()) throw std::out_of_range("key not found");
        return Container::operator[](pos).second;
    }

    iterator find(const key_type& key) { return this->begin() + position(key); }
    const_iterator find(const key_type& key) const { return this->begin() + position(key); }
    size_type count(const key_type& key) const { return position(key) == this->size() ? 0 : 1; }

    size_type erase(const key_type& key) {
        dropIndex();
        return Base::erase(key);
    }
    iterator erase(iterator pos) {
        dropIndex();
        return Base::erase(pos);
    }
    iterator erase(iterator first, iterator last) {
        dropIndex();
        return Base::erase(first, last);
    }
    void clear() noexcept {
        dropIndex();
        Container::clear();
    }

    std::pair<iterator, bool> insert(value_type&& value) {
        return emplace(value.first, std::move(value.second));
    }
    std::pair<iterator, bool> insert(const value_type& value) {
        const size_t pos = position(value.first);
        if (pos != this->size()) return {this->begin() + pos, false};
        makeRoomForOne();
        Container::push_back(value);
        return {std::prev(this->end()), true};
    }
    template <typename InputIt>
    void insert(InputIt first, InputIt last) {
        for (; first != last; ++first) insert(*first);
    }

private:
    // Grows the storage, when it is full, by moving the members' values: the
    // vector itself would copy each member whole, values and all that they
    // hold, since a member with its const key has no move that cannot throw.
    void makeRoomForOne() {
        if (this->size() < this->capacity()) return;
        Container grown;
        grown.reserve(this->capacity() < 4 ? 4 : this->capacity() * 2);
        for (value_type& member : static_cast<Container&>(*this)) {
            grown.emplace_back(std::move(member));  // copies the key, moves the value
        }
        Container::swap(grown);
    }

    static size_t hashOf(const key_type& key) { return std::hash<key_type>{}(key); }

    // The position of `key`, or size() when no member has it.
    size_t position(const key_type& key) const {
        const Container& members = *this;
        if (members.size() <= kLinearLookupLimit) {
            for (size_t i = 0; i < members.size(); ++i) {
                if (members[i].first == key) return i;
            }
            return members.size();
        }
        if (mIndexed > members.size()) dropIndex();
        if (mIndexed < members.size()) indexUpTo(members.size());
        const size_t mask = mSlots.size() - 1;
        for (size_t slot = hashOf(key) & mask; mSlots[slot] != 0; slot = (slot + 1) & mask) {
            const size_t at = mSlots[slot] - 1;
            if (members[at].first == key) return at;
        }
        return members.size();
    }

    // Adds the members [mIndexed, count) to the index, with room for them
    // at half the slots at most.
    void indexUpTo(size_t count) const {
        if (mSlots.size() < 2 * count) {
            size_t slots = 32;
            while (slots < 2 * count) slots *= 2;
            mSlots.assign(slots, 0);
            for (size_t i = 0; i < mIndexed; ++i) addSlot(i);
        }
        for (; mIndexed < count; ++mIndexed) addSlot(mIndexed);
    }

    void addSlot(size_t at) const {
        const size_t mask = mSlots.size() - 1;
        size_t slot = hashOf(Container::operator[](at).first) & mask;
        while (mSlots[slot] != 0) slot = (slot + 1) & mask;
        mSlots[slot] = at + 1;
    }

    void dropIndex() const {
        mSlots.clear();
        mIndexed = 0;
    }

    // Open addressing by key hash: each slot holds a position + 1, or 0.
    mutable std::vector<size_t> mSlots;
    mutable size_t mIndexed = 0;  // the members [0, mIndexed) are in mSlots
};

using Json = nlohmann::basic_json<IndexedOrderedMap, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

// Integers of magnitude up to this are written as JSON numbers; larger
// int64 and uint64 values as decimal strings, since a reader that keeps
// numbers as doubles could not hold them exactly.
constexpr std::uint64_t kMaxExactJsonInteger = (std::uint64_t{1} << 53) - 1;

}  // namespace rivo_tool
