// FlattenableMap: a reference-counted map from text keys to typed values, and
// its map text.
//
// The map text is each entry as key '=' value text, in ascending unsigned
// byte order of the keys, separated by ';':
//   a=x@1987277938;b=2@1986621044;m=[k=1@1986621044]@1634689642
// Nothing is escaped. Keys given to set() must not contain '=', ';' or '@';
// string values must not contain '=' or ';'. Refusals and parse errors are
// reported in the log (tag "FlattenableMap"), never by a return value;
// FlattenableMap::Watch tells, without the log, whether set() stored its
// value and whether a read took its whole text exactly.
//
// Thread safety: get(), contains() and flatten() may run on several threads
// at once while no thread changes the map; set() and unflatten() need the map
// to themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include <TypedValue.h>
#include <media/stagefright/foundation/AString.h>
#include <utils/KeyedVector.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

namespace android {

class FlattenableMap : public RefBase {
public:
    // The longest key, and the longest value that a ';' ends, that
    // unflatten() reads, in bytes.
    static constexpr size_t kMaxEntryLength = 100000;
    // How deep unflatten() nests maps inside map arrays. The map being read
    // is at depth 0, the maps of its map arrays at depth 1, and so on; a map
    // at this depth is left empty and, when its text is not empty, one error
    // line is logged for it. No text, however deep, exhausts the stack.
    static constexpr int kMaxNestingDepth = 64;
    // The log lines one unflatten() (or one TypedValue text constructor)
    // writes: the first kMaxLogLines as they come, then one error line,
    // priority 6, "unflatten left out %zu more log lines" ("TypedValue
    // unflatten left out ..." for a value text) with the count of the others.
    // The same holds for one flatten() (or TypedValue::flatten()), the maps
    // it writes in map arrays included, with the last line "flatten left out
    // %zu more log lines".
    // Every log line is written with this thread's flatten() state put
    // aside: a logger that calls the library meets no depth or count of the
    // call it interrupts, and that call goes on unchanged afterwards.
    static constexpr size_t kMaxLogLines = 16;
    // The heap one unflatten() (or one TypedValue text constructor) may take
    // at its peak: kHeapBytesPerTextByte per byte of the text (up to its
    // first zero byte) plus kHeapBytesPerRead, at most kMaxHeapBytesPerRead.
    // Every object the read makes is charged before it is made, by the block
    // glibc's malloc gives it on 32 and 64 bits (its size, rounded, and the
    // allocator's word), the larger of the stand-in's and the platform's types
    // where they differ; an object that goes during the read (a value replaced
    // by a later one of the same key, the array of gathered entries as it
    // grows) is given back. The allowance per read covers any text of up to
    // 4 KiB, so such a text always reads whole (its costliest bytes, "=\" in a
    // map array, make a map of one empty entry: charged some 157 bytes per
    // byte on x86-64). The first object that would not fit stops the reading there:
    // what was read before stays (an array keeps the elements read so far),
    // and one error line, priority 6, "unflatten over memory budget %zu bytes,
    // text of %zu bytes: the rest is dropped" (the budget, the text's length;
    // "TypedValue unflatten ..." for a value text) is written, whatever the
    // count of log lines.
    static constexpr size_t kHeapBytesPerTextByte = 32;
    static constexpr size_t kHeapBytesPerRead = 576 * 1024;
    // On hosts with a 32-bit address space 256 MiB, which keeps a read well
    // inside it (reached by texts over 8 MiB); elsewhere the largest size_t,
    // at which the budget saturates.
    static constexpr size_t kMaxHeapBytesPerRead =
        sizeof(void*) < 8 ? size_t{256} << 20 : static_cast<size_t>(-1);

    FlattenableMap();
    // Releasing a chain of maps nested in map arrays, however long and however
    // its maps and values are shared, does not recurse once per level. Each
    // map is released whole: its destructor (a derived class's included) runs
    // while its values, and the maps nested in them, are all in place.
    ~FlattenableMap() override;

    // Stores `value` under `key`, replacing an entry with the same key.
    // `value` may be a reference obtained from get() on this map. Refused
    // (nothing stored, an entry under `key` stays) with a warning line,
    // priority 5, in this order:
    //  - "Key \"%s\"contains invalid character (= or ; or @)" (the key);
    //  - "Value for key \"%s\" is null or a string value without its string"
    //    (the key);
    //  - "Value \"%s\"contains invalid character (= or ;)" (the string, of a
    //    TYPE_STRING value, up to its first zero byte);
    //  - "Map %zu of map array \"%s\" would not read back (%s), nothing
    //    stored" (the map's index, the key, the reason): a map of a
    //    TYPE_MAP_ARRAY value whose text (its flatten()) would not read back
    //    as that map. The end of a map array in the map text is found by its
    //    brackets, and its payload is cut into maps at every '\', so:
    //    - "its brackets do not balance": scanning the text, the depth ('['
    //      +1, ']' -1) goes below zero or is not zero at its end;
    //    - "a key or string in it holds \": the text holds a '\' other than
    //      the format's own, between the maps of a map array in it (a key, a
    //      string or a string element holds one).
    //    flatten() checks the same on every call (see there);
    //  - "String array \"%s\" would not read back (its brackets do not
    //    balance and an element holds ;), nothing stored" (the key): a
    //    TYPE_STRING_ARRAY value whose text, scanned as the reader scans it,
    //    holds a ';' after the ']' that matches its '[' (a ']' in an element
    //    closes it early), or holds a ';' and no such ']' at all: that ';'
    //    would end the entry. Every other array is kept: ["a;]"] and
    //    unbalanced elements without ';' (docs/map-text.md says how those
    //    read back).
    // A map's own keys, strings and string elements may hold '[', ']' and
    // '\': they are checked only within the text of a map of a map array,
    // which must balance its brackets and hold no '\' of theirs.
    // `key` must be a terminated text, not null.
    //
    // A value whose mType is none of the ten type codes (a value fresh from
    // TypedValue's default constructor, say) is stored, and then ends the
    // process with a fatal assertion at the next flatten() of this map or of
    // a map holding it.
    void set(const char* key, const sp<TypedValue>& value);
    // As set(key, sp<TypedValue>(value)): the map takes a strong reference,
    // so `new TypedValue(...)` may be passed directly; a null `value` is
    // refused as above.
    void set(const char* key, TypedValue* value) { set(key, sp<TypedValue>(value)); }

    // Typed set operations: each builds a new value and stores it as above.
    // A list form with an empty list stores nothing and logs nothing.
    // `value` of the const char* form must be a terminated text.
    void set(const char* key, const char* value);     // mSize 4
    void set(const char* key, const String8& value);  // mSize = length
    void set(const char* key, bool value);
    void set(const char* key, int value);
    void set(const char* key, long long value);
    void set(const char* key, float value);
    void set(const char* key, List<int>& values);
    void set(const char* key, List<long long>& values);
    void set(const char* key, List<unsigned long long>& values);
    void set(const char* key, List<String8>& values);
    void set(const char* key, List<AString>& values);
    void set(const char* key, List<sp<FlattenableMap>>& values);

    // Where int64_t is long (64-bit Linux) rather than long long (32-bit
    // ARM), an int64_t is stored as a long long, and lists of int64_t and
    // uint64_t as lists of long long and unsigned long long (one more copy of
    // the list), so that code using them builds on every host alike.
    template <typename Int64, typename std::enable_if<std::is_same<Int64, int64_t>::value &&
                                                          !std::is_same<Int64, long long>::value,
                                                      int>::type = 0>
    void set(const char* key, Int64 value) {
        set(key, static_cast<long long>(value));
    }
    template <typename Int64, typename std::enable_if<std::is_same<Int64, int64_t>::value &&
                                                          !std::is_same<Int64, long long>::value,
                                                      int>::type = 0>
    void set(const char* key, List<Int64>& values) {
        List<long long> wide = widened<long long>(values);
        set(key, wide);
    }
    template <typename UInt64,
              typename std::enable_if<std::is_same<UInt64, uint64_t>::value &&
                                          !std::is_same<UInt64, unsigned long long>::value,
                                      int>::type = 0>
    void set(const char* key, List<UInt64>& values) {
        List<unsigned long long> wide = widened<unsigned long long>(values);
        set(key, wide);
    }

    // A pointer that converts neither to TypedValue* nor to const char* does
    // not compile, rather than being stored as a bool.
    template <typename T, typename std::enable_if<!std::is_convertible<T*, TypedValue*>::value &&
                                                      !std::is_convertible<T*, const char*>::value,
                                                  int>::type = 0>
    void set(const char* key, T* value) = delete;
    // A null value: refused as set(key, sp<TypedValue>()) is, with its
    // warning line.
    void set(const char* key, std::nullptr_t) { set(key, sp<TypedValue>()); }

    // The value stored under `key`, or a null pointer. `key` must be a
    // terminated text, not null. The reference is valid until the map is next
    // changed; copy it to keep the value.
    const sp<TypedValue>& get(const char* key) const;
    // Whether an entry is stored under `key`, a terminated text, not null.
    bool contains(const char* key) const;

    // Removes the entry stored under `key` (a terminated text, not null) and
    // returns true; returns false, changing nothing, when there is none. The
    // value is released once the entry is gone.
    bool remove(const char* key);
    // Removes every entry; the values are released once the map is empty.
    // (map->clear() empties the map; map.clear() on an sp<FlattenableMap>
    // releases the pointer.)
    void clear();

    // The map text; the empty text for an empty map. The maps of a map array
    // are written through their own (virtual) flatten(). Nesting is bounded as
    // unflatten() bounds it: a map at depth kMaxNestingDepth (this map being
    // at depth 0) is written as an empty map, and one error line, priority 6,
    // "flatten over max nesting depth %d: the maps that deep are written as
    // empty maps" (the bound) is logged per outermost call that meets a
    // non-empty one (a TypedValue::flatten() counts as one outermost call);
    // so a map that holds itself in a map array returns.
    // (Such a map is a cycle of strong pointers: like any such cycle, it is
    // never released until the caller breaks it.)
    // A map of a map array whose text would not read back as that map (see
    // set()) is written as an empty map, with one warning line, priority 5,
    // "Map %zu of map array \"%s\" would not read back (%s), written as an
    // empty map" (its index, the key, "" for a value written by
    // TypedValue::flatten(); the reason as in set()). So no map held in a map
    // array, however it changed after set(), moves an entry outside its
    // element.
    //
    // Every value must have one of the ten type codes (see set()): flatten()
    // of a value of another type ends the process with a fatal assertion.
    // Overrides of flatten() and unflatten() must not throw: the library uses
    // no exceptions and does not restore its own state (this thread's
    // flatten() state, a read in progress) when one passes through it; built
    // with -fno-exceptions, its frames may end the process instead.
    virtual String8 flatten();
    // Replaces the whole content by the entries read from `text` (up to its
    // first zero byte). `text` may be held by this map, as one of its values
    // or inside one: the old content goes only once the text is read. Of a key that occurs several
    // times the last wins. A value beginning with '[' runs to its matching ']' and then to the next
    // ';'; when its brackets never close, it ends at the next ';' as any
    // other value. Each value text becomes a value by TypedValue's text
    // constructor. Log lines, priority 6:
    //  - "unflatten over arena_maxclass %s %zu": a key longer than
    //    kMaxEntryLength, or a value that a ';' ends longer than that; the
    //    text from the key (or value) on, and its length. Reading stops; the
    //    entries before it stay.
    //  - "unflatten over max nesting depth %s %d": a map nested
    //    kMaxNestingDepth deep is left empty; its text and the bound.
    virtual void unflatten(const String8& text);

    // What the set() and unflatten() calls on the calling thread did while a
    // Watch lives, as counts, so that a caller need not read the log:
    //
    //   FlattenableMap::Watch watch;
    //   map->set("k", value);
    //   map->unflatten(text);
    //   bool stored = watch.setsNotStored() == 0;
    //   bool exact = watch.reads() != 0 && watch.readsNotExact() == 0;
    //
    // A Watch counts the calls of this library's own code that end on its
    // thread between its construction and the question, wherever they are
    // made from (an override of unflatten() that calls set(), a map's
    // destructor run by set(), ...): every set() form, the unflatten() of
    // this class (also when an override calls it), and TypedValue's text
    // constructor (and TypedValue::create()). One read counts once, the maps
    // of its map arrays included. An override of unflatten() that calls
    // neither reads nothing a Watch sees: reads() does not grow. What a
    // logger does through the library while it is given one of the
    // library's lines is not counted.
    // Watches count independently: several may live at once on a thread,
    // nested or not, and end in any order. A Watch belongs to the thread that
    // made it: ask and destroy it there (the counts of other threads are
    // never seen, and no lock is taken). Nothing is allocated.
    class Watch {
    public:
        Watch();
        ~Watch() = default;
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

        // The set() calls that ended, each form counted once per call.
        size_t sets() const;
        // Of those, the ones that stored nothing: refused with a warning
        // line (see set()), or a list form given an empty list. A set()
        // counted in sets() and not here stored its value under its key.
        size_t setsNotStored() const;
        // The texts read: unflatten() calls and TypedValue text constructors.
        size_t reads() const;
        // Of those, the ones that did not read their whole text exactly: a
        // key or value over kMaxEntryLength, a map kMaxNestingDepth deep,
        // an array element over TypedValue::kMaxElementLength or ended by
        // neither its separator nor a ']', a value text outside the format
        // (kept as a string), the heap budget (kHeapBytesPerRead), each with
        // its log line (also when the cap on log lines only counts it), or
        // text after the last entry of a map that holds no '=' (dropped
        // without a log line). A read counted in reads() and not here holds
        // every entry of its text, each value as its value text writes it;
        // of repeated keys the last, and a '[' that never closes ends its
        // value at the next ';', as unflatten() states.
        size_t readsNotExact() const;

    private:
        size_t mSets;
        size_t mSetsNotStored;
        size_t mReads;
        size_t mReadsNotExact;
    };

    // The value at the key path `path` of the map text `text`, read without
    // reading the map: the very value that unflatten(text) on a new map and
    // then following `path` in it gives, as a new value of its own; null when
    // `path` leads to no value.
    //
    // `path` (a terminated text, not null) names an entry as `rivo-utils get`
    // does: a key, then any number of "[<index>]" (in decimal, at most nine
    // digits: the map at that index, from 0, of the map array held there),
    // each followed by ".<key>", a key of that map:
    //   fps   streams[1].size   "a b"[0].c
    // A key is bare, its bytes as they are, or quoted: between two '"', each
    // byte as it is but for the escapes \" \\ \n \r \t and \x followed by two
    // hex digits. A bare key may hold '[' and '.': it ends at the path's end
    // or at one of its '[', and of these readings the first that leads to a
    // value counts, shorter keys first (a[0].b is the key "a[0].b" when the
    // map array under "a" leads nowhere).
    //
    // Returns null when a key is not in its map, when a key that an index
    // follows holds no map array or fewer maps, when the path ends in
    // "[<index>]" (a map, no value), and when it is not written as above.
    // The text is read by unflatten()'s rules: it ends at its first zero
    // byte, the last of equal keys wins, reading stops at a key or value over
    // kMaxEntryLength, a map nested kMaxNestingDepth deep holds nothing, and
    // each value is read by TypedValue's text constructor. A text whose read
    // would run over unflatten()'s heap budget gives what unflatten() keeps
    // of it (a key after the point where it stops is not there; the value
    // there holds what fitted).
    //
    // Writes no log line: the lines unflatten() writes tell of the whole
    // text, which this call does not read. Keeps no state: any thread may
    // call it at any time.
    //
    // Takes the value returned, and nothing else, but in two cases: a value
    // whose '[' never closes makes an index of one word per '[' after it (as
    // unflatten() makes), and a text over 4 KiB whose bytes cannot rule out
    // running over the heap budget (counted: '=', ',', '\' and '[') is read
    // into a whole map first, at unflatten()'s cost. Otherwise it scans the
    // text of each map the path goes through once, and reads only the one
    // value it returns.
    static sp<TypedValue> valueAtPath(const String8& text, const char* path);

    // The number of entries, and the key and value at `index` in key order.
    // `index` must be below size(): there is no check. The references are
    // valid until the map is next changed.
    size_t size() const { return mMap.size(); }
    const String8& keyAt(size_t index) const { return mMap.keyAt(index); }
    const sp<TypedValue>& valueAt(size_t index) const { return mMap.valueAt(index); }

    // One entry as iteration gives it: references to the key and the value
    // in the map, valid until the map is next changed.
    struct Entry {
        const String8& key;
        const sp<TypedValue>& value;
    };
    // Walks the entries in key order (the order of the map text):
    //   for (const auto& [key, value] : *map) ...
    //   for (auto& entry : *map) use(entry.key, entry.value);
    // Dereferencing gives an Entry by value (const, so that `auto&` binds
    // it). Changing the map (set(), remove(), clear(), unflatten())
    // invalidates every iterator.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = const Entry;

        const_iterator() = default;
        const Entry operator*() const { return Entry{mMap->keyAt(mIndex), mMap->valueAt(mIndex)}; }
        const_iterator& operator++() {
            ++mIndex;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++mIndex;
            return old;
        }
        bool operator==(const const_iterator& o) const { return mIndex == o.mIndex; }
        bool operator!=(const const_iterator& o) const { return mIndex != o.mIndex; }

    private:
        friend class FlattenableMap;
        const_iterator(const FlattenableMap* map, size_t index) : mMap(map), mIndex(index) {}
        const FlattenableMap* mMap = nullptr;
        size_t mIndex = 0;
    };
    using iterator = const_iterator;
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

protected:
    KeyedVector<String8, sp<TypedValue>> mMap;
    const sp<TypedValue> mNullValue;

private:
    // A copy of `values` with each element converted to To.
    template <typename To, typename From>
    static List<To> widened(const List<From>& values) {
        List<To> wide;
        for (const From element : values) wide.push_back(static_cast<To>(element));
        return wide;
    }

    // The reader fills mMap.
    friend class maptext::Reader;

    FlattenableMap(const FlattenableMap&) = delete;
    FlattenableMap& operator=(const FlattenableMap&) = delete;
};

}  // namespace android
