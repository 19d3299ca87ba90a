// The map-text reader: a map text into a FlattenableMap (unflattenAt), a
// value text into a TypedValue (parse, readPayload), and the state of one
// read (ReadState): its bounds, and what it charges for what it makes.
#include "FlattenableMap/internal/Reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <android/log.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/FormatTexts.h"
#include "FlattenableMap/internal/NumberRules.h"
#include "FlattenableMap/internal/Outcome.h"
#include "FlattenableMap/internal/ReadObserver.h"
#include "FlattenableMap/internal/TypeCodes.h"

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

// Cuts the payload [text, at) of a number array of type `kType` into
// `list`, each element read by `kRead` and charged as one list node; returns
// the announced count (see cutElements).
template <TypeId kType, auto kRead, typename T>
size_t readNumbers(List<T>* list, const char* text, const char* at, const char* end,
                   ReadObserver* observer, ReadState& read) {
    return cutElements(text, at, end, kSeparatorOf<kType>, observer, read,
                       [list, &read](const char* b, const char* e) {
                           if (!read.charge(HeapCost::listNode<T>())) {
                               return false;
                           }
                           list->push_back(kRead(b, e));
                           return true;
                       });
}

// This library's rule for text outside the format (no '@' at `at`, or a
// type code `code` that is none of the ten): `value`, fresh from the default
// constructor, keeps the whole value text [text, end) as a string value, so
// nothing of it is lost. `observer` (null in the normal path) is told.
void readOutsideFormat(TypedValue& value, int32_t code, const char* text, const char* at,
                       const char* end, ReadObserver* observer, ReadState& read) {
    read.note(ReadEventKind::kOutsideFormat, text, end, 0);
    if (observer != nullptr) observer->outsideFormat(text, at, code);
    value.mType = TypedValue::TYPE_STRING;
    value.mValue.stringValue = new String8(text, static_cast<size_t>(end - text));
}

// Fills `value`, fresh from the default constructor, from the value text
// [text, end) of type `type` (any but the map array, which parse reads),
// whose type code `code` starts at `at`. Charges `read` for what it makes
// before it makes it: a string, an array's list (the list of a map array is
// parse's) and each element (the value itself is charged by its reader);
// false when that does not fit, with what fitted kept. `observer` (null in
// the normal path) is told of a single payload, of an array payload and of
// its cut elements; `read` bounds the log lines. Out of line:
// Reader::parse recurses through map arrays, and its frame then holds
// only what a map array needs.
__attribute__((noinline)) bool readPayload(TypedValue& value, TypeId type, int32_t code,
                                           const char* text, const char* at, const char* end,
                                           ReadObserver* observer, ReadState& read) {
    if (observer != nullptr) {
        if (!typeOf(type).isArray()) {
            observer->payloadRead(code, text, at);
        } else if (!observer->arrayPayload(code, text, at)) {
            observer = nullptr;
        }
    }
    size_t announced = 0;
    switch (type) {
        case TypeId::kInt32: value.mValue.int32Value = readInt32(text, at); break;
        case TypeId::kInt64: value.mValue.int64Value = readInt64(text, at); break;
        case TypeId::kFloat: value.mValue.floatValue = readFloat(text, at); break;
        case TypeId::kBool:
            value.mValue.boolValue = at - text == 4 && std::memcmp(text, "true", 4) == 0;
            break;
        case TypeId::kString:
            if (!read.charge(HeapCost::stringValue(static_cast<size_t>(at - text)))) return false;
            value.mValue.stringValue = new String8(text, static_cast<size_t>(at - text));
            break;
        case TypeId::kInt32Array:
            if (!read.charge(HeapCost::list<int>())) return false;
            announced = readNumbers<TypeId::kInt32Array, readInt32>(
                value.mValue.int32List = new List<int>(), text, at, end, observer, read);
            break;
        case TypeId::kInt64Array:
            if (!read.charge(HeapCost::list<long long>())) return false;
            announced = readNumbers<TypeId::kInt64Array, readInt64>(
                value.mValue.int64List = new List<long long>(), text, at, end, observer, read);
            break;
        case TypeId::kUint64Array:
            if (!read.charge(HeapCost::list<unsigned long long>())) return false;
            announced = readNumbers<TypeId::kUint64Array, readUint64>(
                value.mValue.uint64List = new List<unsigned long long>(), text, at, end, observer,
                read);
            break;
        case TypeId::kStringArray: {
            if (!read.charge(HeapCost::list<String8>())) return false;
            List<String8>* const list = value.mValue.stringList = new List<String8>();
            announced = cutElements(
                text, at, end, kSeparatorOf<TypeId::kStringArray>, observer, read,
                [list, &read](const char* b, const char* e) {
                    const size_t length = static_cast<size_t>(e - b);
                    if (!read.charge(HeapCost::listNode<String8>() + HeapCost::string(length))) {
                        return false;
                    }
                    list->push_back(String8(b, length));
                    return true;
                });
            break;
        }
        case TypeId::kMapArray: return true;  // parse reads it, one level deeper
    }
    value.mType = code;
    value.mSize = sizeField(announced);
    return true;
}

// What the elements of `list` take as a read charges them: a node each, and
// what `elementCost` adds for one.
template <typename T, typename ElementCost>
size_t listCost(const List<T>* list, ElementCost elementCost) {
    if (list == nullptr) return 0;
    size_t cost = HeapCost::list<T>();
    for (const T& element : *list) cost += HeapCost::listNode<T>() + elementCost(element);
    return cost;
}

// The heap an entry read from text takes in its map: its place in the map's
// array and its key; for the first entry of a map also what the array's
// block adds (its value is charged apart).
size_t entryPlaceCost(size_t keyLength, bool first) {
    return HeapCost::mapSlot() + HeapCost::string(keyLength) +
           (first ? HeapCost::kMapSlotsOverhead : 0);
}

}  // namespace

ReadState::ReadState(const char* text, const char* end, const char* reader)
    : record(reader, static_cast<size_t>(end - text)),
      mText(text),
      mTextEnd(end),
      mBudget(readBudget(record.textLength())),
      mBudgetLeft(mBudget),
      mLines(FlattenableMap::kMaxLogLines) {}

ReadState::ReadState(Unbounded, const char* text, const char* end)
    : record("", static_cast<size_t>(end - text)),
      mText(text),
      mTextEnd(end),
      mBudget(SIZE_MAX),
      mBudgetLeft(SIZE_MAX),
      mLines(SIZE_MAX) {}

ReadState::ReadState(Quiet quiet, const char* text, const char* end)
    : record("", static_cast<size_t>(end - text)),
      mText(text),
      mTextEnd(end),
      mBudget(quiet.bounded ? readBudget(record.textLength()) : SIZE_MAX),
      mBudgetLeft(mBudget),
      mLines(0),
      mQuiet(true) {}

__attribute__((noinline)) void ReadState::note(ReadEventKind kind, const char* from, const char* to,
                                               size_t length) {
    const ReadEvent event{kind, static_cast<size_t>(from - mText), static_cast<size_t>(to - mText),
                          length};
    record.add(event);
    if (kind != ReadEventKind::kTextWithoutEntry && !mQuiet && mLines.admit())
        writeLogLine(eventPriority(event), eventLine(event, mText));
}

void ReadState::finish() {
    record.setLinesLeftOut(mLines.leftOut());
    if (mLines.leftOut() != 0 && !mQuiet) writeLogLine(ANDROID_LOG_ERROR, linesLeftOutLine(record));
}

__attribute__((noinline)) void ReadState::overBudget() {
    if (!record.overBudget()) {
        record.stopOverBudget(mBudget);
        // Written whatever the count of log lines.
        if (!mQuiet) writeLogLine(ANDROID_LOG_ERROR, overBudgetLine(record));
    }
    // Nothing more fits: every later charge fails.
    mBudgetLeft = 0;
}

bool ReadState::growEntries(size_t capacity) {
    const size_t before = entries.capacity();
    if (!charge(HeapCost::gathered(capacity))) return false;
    entries.reserve(capacity);
    refund(HeapCost::gathered(before));
    return true;
}

void ReadState::indexBrackets(const char* from) {
    if (charge(BracketMatches::heapCost(from, mTextEnd)))
        mBrackets.reset(new BracketMatches(from, mTextEnd));
}

// Mirrors what unflattenAt, parse and readPayload charge: the pooled value,
// its payload and each element; for each map of a map array its
// charge as an element, its array's block, and each entry's place, key and
// value. Maps read are at most FlattenableMap::kMaxNestingDepth deep, so the
// recursion is bounded.
size_t heldCost(const TypedValue& value) {
    const auto nothing = [](const auto&) { return size_t{0}; };
    size_t cost = HeapCost::pooledValue();
    const TypeInfo* const type = findType(value.mType);
    if (type == nullptr) return cost;
    switch (type->id) {
        case TypeId::kInt32:
        case TypeId::kInt64:
        case TypeId::kFloat:
        case TypeId::kBool: break;
        case TypeId::kString:
            if (value.mValue.stringValue != nullptr)
                cost += HeapCost::stringValue(value.mValue.stringValue->length());
            break;
        case TypeId::kInt32Array: cost += listCost(value.mValue.int32List, nothing); break;
        case TypeId::kInt64Array: cost += listCost(value.mValue.int64List, nothing); break;
        case TypeId::kUint64Array: cost += listCost(value.mValue.uint64List, nothing); break;
        case TypeId::kStringArray:
            cost += listCost(value.mValue.stringList,
                             [](const String8& e) { return HeapCost::string(e.length()); });
            break;
        case TypeId::kMapArray:
            cost += listCost(value.mValue.mapList, [](const sp<FlattenableMap>& map) {
                size_t mapCost = HeapCost::refCounted<FlattenableMap>();
                if (map == nullptr) return mapCost;
                if (map->size() != 0) mapCost += HeapCost::kMapSlotsOverhead;
                for (size_t i = 0; i < map->size(); ++i) {
                    mapCost += HeapCost::mapSlot() + HeapCost::string(map->keyAt(i).length()) +
                               heldCost(*map->valueAt(i));
                }
                return mapCost;
            });
            break;
    }
    return cost;
}

void Reader::unflattenAt(FlattenableMap& map, const char* text, const char* end, int depth,
                         ReadState& read) {
    constexpr int kMaxNestingDepth = FlattenableMap::kMaxNestingDepth;
    constexpr size_t kMaxEntryLength = FlattenableMap::kMaxEntryLength;
    Entries& content = map.mMap;
    ReadObserver* const observer = read.observer;
    // This library's rule for nesting: a map this deep is left empty, so that
    // no text, however deep, takes the parser past a fixed depth.
    if (depth >= kMaxNestingDepth) {
        if (text != end) {
            read.note(ReadEventKind::kOverDepth, text, end, 0);
            if (observer != nullptr) observer->mapTooDeep(text, end, depth);
        }
        content.clear();
        return;
    }
    if (observer != nullptr) observer->mapBegin(text, end, depth);

    // The entries are gathered at the end of `read.entries` (nested maps use the
    // space after them while a value is read), then put in key order once:
    // as they are when every key ascends (as in every text that flatten()
    // writes), reversed when every key goes back, else by a stable sort. A
    // key equal to the one just before it replaces that entry, so a run of
    // one key keeps the order and the path. the map is then filled to its exact
    // size.
    std::vector<PendingEntry>& entries = read.entries;
    // The first map of a read makes room ahead for about one entry per 32
    // bytes of its text (at most kEntriesAhead), instead of growing from none.
    constexpr size_t kEntriesAhead = 1024;
    if (entries.capacity() == 0) {
        read.reserveEntries(std::min(static_cast<size_t>(end - text) / 32 + 1, kEntriesAhead));
    }
    const size_t base = entries.size();
    bool ascending = true;   // every key above the one before
    bool descending = true;  // every key below the one before
    const char* cursor = text;
    for (;;) {
        // The key ends at the first '='; the value at the first ';' after it,
        // found in the same scan unless the value begins with '['.
        const SeparatorAndTerminator bounds =
            findSeparatorThenTerminator(cursor, end, '=', ';', '[');
        const char* const equals = bounds.separator;
        if (equals == nullptr) {
            if (cursor != end) {
                read.note(ReadEventKind::kTextWithoutEntry, cursor, end, 0);
                if (observer != nullptr) observer->textWithoutEntry(cursor, end);
            }
            break;
        }
        const size_t keyLength = static_cast<size_t>(equals - cursor);
        if (keyLength > kMaxEntryLength) {
            read.note(ReadEventKind::kKeyOverLength, cursor, end, keyLength);
            if (observer != nullptr) observer->keyOverLimit(cursor, keyLength);
            break;
        }
        const char* const value = equals + 1;
        const char* searchStart = value;
        const char* semicolon = bounds.terminator;
        if (!bounds.terminatorSought) {
            searchStart = read.valueEndSearchStart(value, end);
            if (observer != nullptr && searchStart == value) observer->bracketNeverCloses(value);
            semicolon = findFirst(searchStart, end, ';');
        }
        const char* const valueEnd = semicolon != nullptr ? semicolon : end;
        // The last value, which no ';' ends, has no length limit.
        if (semicolon != nullptr && static_cast<size_t>(valueEnd - value) > kMaxEntryLength) {
            read.note(ReadEventKind::kValueOverLength, value, end,
                      static_cast<size_t>(valueEnd - value));
            if (observer != nullptr)
                observer->valueOverLimit(value, static_cast<size_t>(valueEnd - value));
            break;
        }
        // The entry's place in the map and its key (the first entry of a map
        // also makes the block of the map's array), then its value, from a
        // chunk of the read's pool.
        const size_t placeCost = entryPlaceCost(keyLength, entries.size() == base);
        if (!read.charge(placeCost + HeapCost::pooledValue()) || !read.roomForEntry() ||
            !read.roomForValue()) {
            break;
        }
        if (observer != nullptr) observer->entry(cursor, keyLength, value, valueEnd);
        sp<TypedValue> parsed = read.values.newValue();
        if (!parse(*parsed, value, valueEnd, depth, read)) break;
        if (observer != nullptr) {
            observer->valueRead(value, valueEnd, searchStart != value ? searchStart : nullptr,
                                parsed->mType);
        }
        bool replaced = false;
        if (entries.size() != base) {
            PendingEntry& previous = entries.back();
            const int order = compareKeys(cursor, keyLength, previous.key, previous.keyLength);
            if (order == 0) {
                // A key equal to the one just before replaces it, as the last
                // of equal keys wins in any order: a run of one key holds one
                // value. The value it replaces goes, with its charge, and this
                // entry takes no place of its own.
                read.refund(placeCost + heldCost(*previous.value));
                previous.value = std::move(parsed);
                replaced = true;
            } else {
                ascending = ascending && order > 0;
                descending = descending && order < 0;
            }
        }
        if (!replaced) entries.push_back({cursor, keyLength, std::move(parsed)});
        if (semicolon == nullptr || read.isOverBudget()) break;
        cursor = semicolon + 1;
    }
    if (read.isOverBudget()) read.placeStop(cursor);

    // This library's rule: the text may be one of this map's own values (or
    // lie inside one), so a map that holds entries gets the entries stored
    // into a new content, their keys copied out of the text, and its old
    // content goes only after that: the text is not read again once it may
    // be freed. An empty map (the common case) is filled in place.
    if (content.size() == 0) {
        storeInKeyOrder(content, entries, base, ascending, descending);
    } else {
        Entries fresh;
        storeInKeyOrder(fresh, entries, base, ascending, descending);
        content = std::move(fresh);
    }
    if (observer != nullptr) observer->mapEnd();
}

// The payload ends at the last '@'; the type code after it follows the
// 32-bit integer rules.
bool Reader::parse(TypedValue& value, const char* text, const char* end, int depth,
                   ReadState& read) {
    TypeCodeReading code;
    TypeId type;
    if (!readTypeCodeAndId(text, end, &code, &type)) {
        if (!read.charge(HeapCost::stringValue(static_cast<size_t>(end - text)))) return false;
        readOutsideFormat(value, code.code, text, code.at, end, read.observer, read);
        return true;
    }
    if (type != TypeId::kMapArray)
        return readPayload(value, type, code.code, text, code.at, end, read.observer, read);
    if (!read.charge(HeapCost::list<sp<FlattenableMap>>())) return false;
    // The maps are read with the observer only when it wants this array's
    // elements; it is back in place for the entries after this value.
    ReadObserver* const observer = read.observer;
    if (observer != nullptr && !observer->arrayPayload(code.code, text, code.at))
        read.observer = nullptr;
    List<sp<FlattenableMap>>* const list = value.mValue.mapList = new List<sp<FlattenableMap>>();
    const size_t announced =
        cutElements(text, code.at, end, kSeparatorOf<TypeId::kMapArray>, read.observer, read,
                    [list, depth, &read](const char* b, const char* e) {
                        // The map and its node in the list (its entries are charged as
                        // they are read).
                        if (!read.charge(HeapCost::mapElement())) return false;
                        sp<FlattenableMap> map = new FlattenableMap();
                        unflattenAt(*map, b, e, depth + 1, read);
                        list->push_back(std::move(map));
                        return !read.isOverBudget();
                    });
    read.observer = observer;
    value.mType = TypedValue::TYPE_MAP_ARRAY;
    value.mSize = sizeField(announced);
    return true;
}

ReadRecord readObserved(FlattenableMap& map, const char* text, const char* end,
                        ReadObserver& observer) {
    ReadState read(ReadState::Unbounded{}, text, end);
    read.observer = &observer;
    Reader::unflattenAt(map, text, end, 0, read);
    return read.record;
}

}  // namespace maptext
}  // namespace android
