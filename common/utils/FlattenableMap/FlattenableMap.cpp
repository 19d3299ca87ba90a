// FlattenableMap: the map of keys to typed values, written to and read from
// its map text. Each value's own text is TypedValue's; gathering the entries
// of a text lives in internal/EntryGathering.h.
#include <FlattenableMap.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <TypedValue.h>
#include <media/stagefright/foundation/AString.h>
#include <utils/KeyedVector.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/EntryGathering.h"
#include "FlattenableMap/internal/FormatTexts.h"
#include "FlattenableMap/internal/NumberRules.h"
#include "FlattenableMap/internal/ReadObserver.h"
#include "FlattenableMap/internal/TextBuffer.h"
#include "FlattenableMap/internal/TypeCodes.h"

namespace android {
namespace {

using Payload = decltype(TypedValue::mValue);
using maptext::Entries;
using maptext::PendingEntry;

// The position of `key` in `map`, by bisection comparing as strcmp does, or
// -1. Keys hold no zero byte.
ssize_t findKey(const Entries& map, const char* key) {
    size_t low = 0;
    size_t high = map.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        const int order = std::strcmp(map.keyAt(mid).c_str(), key);
        if (order == 0) return static_cast<ssize_t>(mid);
        if (order < 0) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return -1;
}

// A new value of `type` and `size`, its payload still cleared.
sp<TypedValue> newValue(int32_t type, int32_t size) {
    sp<TypedValue> value = new TypedValue();
    value->mType = type;
    value->mSize = size;
    return value;
}

// A new single value of `type` and `size` holding `payload` at `slot`: the
// one way the typed set operations build their value.
template <typename Field, typename Value>
sp<TypedValue> singleValue(int32_t type, int32_t size, Field Payload::*slot, Value payload) {
    sp<TypedValue> value = newValue(type, size);
    value->mValue.*slot = payload;
    return value;
}

const String8& asElement(const String8& text) { return text; }
String8 asElement(const AString& text) { return String8(text.c_str(), text.size()); }
template <typename T>
T asElement(T value) {
    return value;
}

// A new array value of `type` holding copies of `values` in a new list at
// `slot`, mSize the element count; null when `values` has no elements.
template <typename Element, typename Source>
sp<TypedValue> arrayValue(int32_t type, const List<Source>& values, List<Element>* Payload::*slot) {
    if (values.begin() == values.end()) return nullptr;
    sp<TypedValue> value = newValue(type, 0);
    List<Element>* const list = value->mValue.*slot = new List<Element>();
    size_t count = 0;
    for (const Source& element : values) {
        list->push_back(asElement(element));
        ++count;
    }
    value->mSize = maptext::sizeField(count);
    return value;
}

// The heap an entry read from text takes in its map: its place in the map's
// array and its key; for the first entry of a map also what the array's
// block adds (its value is charged apart).
size_t entryPlaceCost(size_t keyLength, bool first) {
    using maptext::HeapCost;
    return HeapCost::mapSlot() + HeapCost::string(keyLength) +
           (first ? HeapCost::kMapSlotsOverhead : 0);
}

using maptext::tFlattenNesting;

// Whether every '\' of the map text [text, end) is one that the format
// writes there: one between the maps of a map array, in that value's
// payload. Its entries are found as unflatten() finds them (the text's
// brackets balance). The maps of such an array are checked on their own when
// they are written (appendElementText).
bool backslashesAreTheFormats(const char* text, const char* end) {
    using maptext::findFirst;
    std::unique_ptr<maptext::BracketMatches> matches;
    for (const char* cursor = text;;) {
        const char* const equals = findFirst(cursor, end, '=');
        if (equals == nullptr) return findFirst(cursor, end, '\\') == nullptr;
        const char* const value = equals + 1;
        const char* const semicolon =
            findFirst(maptext::valueEndSearchStart(value, end, matches), end, ';');
        const char* const valueEnd = semicolon != nullptr ? semicolon : end;
        // A map array's payload [value, at) may hold them.
        const maptext::TypeCodeReading code = maptext::readTypeCode(value, valueEnd);
        const bool mapArray = code.code == TypedValue::TYPE_MAP_ARRAY;
        const char* const payloadEnd = mapArray ? code.at : value;
        if (findFirst(cursor, mapArray ? value : valueEnd, '\\') != nullptr ||
            findFirst(payloadEnd, valueEnd, '\\') != nullptr) {
            return false;
        }
        if (semicolon == nullptr) return true;
        cursor = semicolon + 1;
    }
}

// This library's rule for the maps of a map array: the reader finds the end
// of the array by a bracket scan from its '[', and cuts its payload into maps
// at every '\'. So the text [text, end) of each map in it must balance its
// brackets (never below depth zero, at zero at its end), and may hold '\'
// only where the format writes one (between the maps of a map array of its
// own). Otherwise a key, a string or a string element of the map would end
// the array early or late, or cut the map in two, and its bytes would read
// as entries of another map or level. Returns why the text would not read
// back as the map (the reason of the log lines), or null when it does.
const char* whyElementWouldNotReadBack(const char* text, const char* end) {
    if (!maptext::bracketsBalance(text, end)) return maptext::kBracketsDoNotBalance;
    if (maptext::findFirst(text, end, '\\') != nullptr && !backslashesAreTheFormats(text, end))
        return maptext::kBackslashInKeyOrString;
    return nullptr;
}

// What appendElementBytes() saw of the bytes it wrote.
struct WrittenElement {
    bool bracketsBalance;  // as bracketsBalance() of the bytes would tell
    bool backslash;        // the bytes hold a '\'
};

// Appends the bytes of `text` up to its first zero byte (as appendCText()),
// and tells, counted while they are written, whether their brackets balance
// and whether they hold a '\': whyElementWouldNotReadBack() without a scan
// of its own, but for the texts that hold a '\' (maps of a map array in the
// map). Eight bytes at a time: a word without any of '\0', '[', ']' and '\'
// is copied as it is.
WrittenElement appendElementBytes(maptext::TextBuffer& out, const String8& text) {
    const size_t length = text.length();  // a call on the platform: asked once
    const char* p = text.c_str();
    const char* const end = p + length;
    char* to = out.room(length);
    size_t depth = 0;
    bool belowZero = false;
    bool backslash = false;
    const auto bracket = [&depth, &belowZero](char byte) {
        if (byte == '[') {
            ++depth;
        } else if (depth == 0) {
            belowZero = true;
        } else {
            --depth;
        }
    };
#if MAPTEXT_WORD_SCANS
    namespace words = maptext::words;
    const uint64_t opening = words::broadcast('[');
    const uint64_t closing = words::broadcast(']');
    const uint64_t backslashes = words::broadcast('\\');
    for (; end - p >= 8; p += 8, to += 8) {
        const uint64_t word = words::load(p);
        std::memcpy(to, &word, sizeof word);
        // '[', '\' and ']' are the bytes 0x5B to 0x5D: one range test finds
        // all three, and one more any zero byte (marking, besides, some
        // bytes after a zero, which ends the text anyway).
        const uint64_t low = word & words::kLow7;
        const uint64_t marked =
            (((words::kOnes * (127 + 0x5E) - low) & ~word & (low + words::kOnes * (127 - 0x5A))) |
             ((word - words::kOnes) & ~word)) &
            ~words::kLow7;
        if (marked == 0) continue;
        if (words::equalBytes(word, 0) != 0) break;  // the bytes before the zero one by one
        const uint64_t opens = words::equalBytes(word, opening);
        const uint64_t closes = words::equalBytes(word, closing);
        backslash = backslash || words::equalBytes(word, backslashes) != 0;
        if (closes == 0) {
            depth += words::countMarks(opens);
        } else if (opens == 0 && words::countMarks(closes) <= depth) {
            depth -= words::countMarks(closes);
        } else {
            for (uint64_t left = opens | closes; left != 0; left &= left - 1)
                bracket(p[words::firstMarked(left)]);
        }
    }
#endif
    for (; p != end && *p != '\0'; ++p, ++to) {
        *to = *p;
        if (*p == '[' || *p == ']') {
            bracket(*p);
        } else if (*p == '\\') {
            backslash = true;
        }
    }
    out.commit(to);
    return {!belowZero && depth == 0, backslash};
}

// The rule above for map arrays given to set(), checked once here, so that a
// caller hears of a map that flatten() would write empty. Each map is written
// without log lines of its own; false (and the refusal line) when one would
// not read back.
bool mapsReadBack(const TypedValue& value, const char* key) {
    if (value.mValue.mapList == nullptr) return true;
    size_t index = 0;
    for (const sp<FlattenableMap>& map : *value.mValue.mapList) {
        if (map != nullptr) {
            ++tFlattenNesting.quiet;
            const String8 text = map->flatten();
            --tFlattenNesting.quiet;
            const char* const reason =
                whyElementWouldNotReadBack(text.c_str(), maptext::textEnd(text));
            if (reason != nullptr) {
                maptext::logMapNotReadBack(maptext::kMapArrayRefusedFormat, index, key, reason);
                return false;
            }
        }
        ++index;
    }
    return true;
}

// This library's rule for string arrays given to set(): the reader takes a
// value beginning with '[' to run to the ']' that matches it and then to the
// next ';'. Brackets in the elements can make that ']' come early ("a]") or
// not within the value at all ("a["); a ';' in an element then ends the entry
// where it stands, and the rest reads as entries
// ("x];admin=true@1986161774;y=["). So an array is refused when one of its
// ';' stands after the ']' that closes early, or anywhere when its '[' does
// not close within it. Every other array reads back whole: `["a;]"]` (its ';'
// before the early ']'), unbalanced elements without ';' (docs/map-text.md
// says how those read back).
bool stringsReadBack(const TypedValue& value, const char* key) {
    if (value.mValue.stringList == nullptr) return true;
    bool semicolon = false;
    for (const String8& element : *value.mValue.stringList) {
        semicolon = semicolon ||
                    maptext::findFirst(element.c_str(), maptext::textEnd(element), ';') != nullptr;
    }
    if (!semicolon) return true;
    // The value's own text, scanned as the reader scans it, up to the '@' of
    // its type code: the array's ']' is the byte before.
    const String8 text = value.flatten();
    const char* const begin = text.c_str();
    const char* const at = maptext::findLast(begin, begin + text.length(), '@');
    const char* const close = maptext::matchingBracket(begin, at);
    if (maptext::findFirst(close != nullptr ? close : begin, at, ';') == nullptr) return true;
    maptext::logRefused(maptext::kUnbalancedStringArrayFormat, key);
    return false;
}

// The text that `write(out)` writes, for a flatten() that no other write
// encloses: in a buffer whose first kInPlaceCapacity bytes are on this
// frame's stack, so that a shorter text takes no block of its own before its
// copy into the result (a longer one goes into the result's bytes). Out of
// line, so that the frames of nested flatten() calls, which recurse, do not
// hold these bytes.
template <typename Write>
__attribute__((noinline)) String8 writeOutermostText(size_t capacity, Write write) {
    using maptext::TextBuffer;
    char first[TextBuffer::kInPlaceCapacity];
    TextBuffer out(first, sizeof first, capacity, TextBuffer::kForText);
    write(out);
    return out.takeText();
}

}  // namespace

FlattenableMap::FlattenableMap() : mNullValue(nullptr) {}

FlattenableMap::~FlattenableMap() = default;

void FlattenableMap::set(const char* key, const sp<TypedValue>& value) {
    if (std::strpbrk(key, "=;@") != nullptr) {
        maptext::logRefused(maptext::kInvalidKeyFormat, key);
        return;
    }
    // This library's rule: a null value, or a string value without its
    // string, is refused, so that the map never holds a value that flatten()
    // cannot write.
    if (value == nullptr ||
        (value->mType == TypedValue::TYPE_STRING && value->mValue.stringValue == nullptr)) {
        maptext::logRefused(maptext::kNullValueFormat, key);
        return;
    }
    if (value->mType == TypedValue::TYPE_STRING &&
        std::strpbrk(value->mValue.stringValue->c_str(), "=;") != nullptr) {
        maptext::logRefused(maptext::kInvalidStringFormat, value->mValue.stringValue->c_str());
        return;
    }
    if (value->mType == TypedValue::TYPE_MAP_ARRAY && !mapsReadBack(*value, key)) return;
    if (value->mType == TypedValue::TYPE_STRING_ARRAY && !stringsReadBack(*value, key)) return;
    // The pair is complete before an old entry goes, so `value` may refer to
    // the entry it replaces.
    String8 storedKey(key);
    sp<TypedValue> storedValue(value);
    mMap.add(std::move(storedKey), std::move(storedValue));
}

void FlattenableMap::set(const char* key, const char* value) {
    set(key, singleValue(TypedValue::TYPE_STRING, 4, &Payload::stringValue, new String8(value)));
}

void FlattenableMap::set(const char* key, const String8& value) {
    set(key, singleValue(TypedValue::TYPE_STRING, maptext::sizeField(value.length()),
                         &Payload::stringValue, new String8(value)));
}

void FlattenableMap::set(const char* key, bool value) {
    set(key, singleValue(TypedValue::TYPE_BOOL, 1, &Payload::boolValue, value));
}

void FlattenableMap::set(const char* key, int value) {
    set(key, singleValue(TypedValue::TYPE_INT32, 4, &Payload::int32Value, value));
}

void FlattenableMap::set(const char* key, long long value) {
    set(key, singleValue(TypedValue::TYPE_INT64, 8, &Payload::int64Value, value));
}

void FlattenableMap::set(const char* key, float value) {
    set(key, singleValue(TypedValue::TYPE_FLOAT, 4, &Payload::floatValue, value));
}

// The list forms store nothing, and log nothing, for an empty list.
void FlattenableMap::set(const char* key, List<int>& values) {
    if (sp<TypedValue> typed =
            arrayValue(TypedValue::TYPE_INT32_ARRAY, values, &Payload::int32List)) {
        set(key, typed);
    }
}

void FlattenableMap::set(const char* key, List<long long>& values) {
    if (sp<TypedValue> typed =
            arrayValue(TypedValue::TYPE_INT64_ARRAY, values, &Payload::int64List)) {
        set(key, typed);
    }
}

void FlattenableMap::set(const char* key, List<unsigned long long>& values) {
    if (sp<TypedValue> typed =
            arrayValue(TypedValue::TYPE_UINT64_ARRAY, values, &Payload::uint64List)) {
        set(key, typed);
    }
}

void FlattenableMap::set(const char* key, List<String8>& values) {
    if (sp<TypedValue> typed =
            arrayValue(TypedValue::TYPE_STRING_ARRAY, values, &Payload::stringList)) {
        set(key, typed);
    }
}

void FlattenableMap::set(const char* key, List<AString>& values) {
    if (sp<TypedValue> typed =
            arrayValue(TypedValue::TYPE_STRING_ARRAY, values, &Payload::stringList)) {
        set(key, typed);
    }
}

void FlattenableMap::set(const char* key, List<sp<FlattenableMap>>& values) {
    if (sp<TypedValue> typed = arrayValue(TypedValue::TYPE_MAP_ARRAY, values, &Payload::mapList)) {
        set(key, typed);
    }
}

const sp<TypedValue>& FlattenableMap::get(const char* key) const {
    const ssize_t index = findKey(mMap, key);
    return index >= 0 ? mMap.valueAt(static_cast<size_t>(index)) : mNullValue;
}

bool FlattenableMap::contains(const char* key) const { return findKey(mMap, key) >= 0; }

// The values go only once the map no longer holds them, so that whatever
// their release sets off (a derived map's destructor, say) finds the map
// without them.
bool FlattenableMap::remove(const char* key) {
    const ssize_t index = findKey(mMap, key);
    if (index < 0) return false;
    const sp<TypedValue> released = mMap.valueAt(static_cast<size_t>(index));
    mMap.removeItemsAt(static_cast<size_t>(index));
    return true;
}

void FlattenableMap::clear() {
    const Entries released(std::move(mMap));
    mMap.clear();
}

// This library's rule: flatten() nests no deeper than unflatten() reads. A
// map at depth kMaxNestingDepth is written as an empty map, which is what
// unflatten() would keep of it, so a map that holds itself returns.
String8 FlattenableMap::flatten() {
    maptext::FlattenNesting& nesting = tFlattenNesting;
    if (nesting.depth >= kMaxNestingDepth) {
        if (mMap.size() != 0 && !nesting.cutLogged && nesting.quiet == 0) {
            nesting.cutLogged = true;
            if (nesting.lines.admit()) maptext::logFlattenOverDepth(kMaxNestingDepth);
        }
        return String8();
    }
    const maptext::OutermostWrite write(nesting);
    // Room for entries of typical length; longer ones grow the buffer.
    constexpr size_t kTypicalEntryLength = 40;
    const size_t capacity = mMap.size() * kTypicalEntryLength;
    if (nesting.depth == 0) {
        ++nesting.depth;
        String8 text =
            writeOutermostText(capacity, [this](maptext::TextBuffer& out) { appendText(out); });
        --nesting.depth;
        return text;
    }
    ++nesting.depth;
    maptext::TextBuffer out(capacity, maptext::TextBuffer::kForText);
    appendText(out);
    --nesting.depth;
    return out.takeText();
}

// The text the map's own (virtual) flatten() returns, so that a derived class
// that writes its maps differently is heard at every level, or an empty map
// when that text would not read back as the map (whyElementWouldNotReadBack).
// This is checked on every flatten(), since the maps of an array are the
// caller's and may change after set().
void FlattenableMap::appendElementText(maptext::TextBuffer& out, size_t index, const char* key) {
    const size_t start = out.size();
    const WrittenElement written = appendElementBytes(out, flatten());
    const char* reason = nullptr;
    if (!written.bracketsBalance) {
        reason = maptext::kBracketsDoNotBalance;
    } else if (written.backslash &&
               !backslashesAreTheFormats(out.data() + start, out.data() + out.size())) {
        reason = maptext::kBackslashInKeyOrString;
    }
    if (reason != nullptr) {
        out.truncate(start);
        maptext::FlattenNesting& nesting = tFlattenNesting;
        if (nesting.quiet == 0 && nesting.lines.admit())
            maptext::logMapNotReadBack(maptext::kMapWrittenEmptyFormat, index, key, reason);
    }
}

void FlattenableMap::appendText(maptext::TextBuffer& out) const {
    for (size_t i = 0; i < mMap.size(); ++i) {
        // ';' (but before the first entry), the key and '=' in one go.
        const String8& key = mMap.keyAt(i);
        const size_t keyLength = key.length();  // a call on the platform: asked once
        const size_t separator = i != 0 ? 1 : 0;
        char* const room = out.room(separator + keyLength + 1);
        if (separator != 0) *room = ';';
        maptext::copyBytes(room + separator, key.c_str(), keyLength);
        room[separator + keyLength] = '=';
        out.commit(room + separator + keyLength + 1);
        mMap.valueAt(i)->appendText(out, key.c_str());
    }
}

void FlattenableMap::unflatten(const String8& text) {
    const char* const end = maptext::textEnd(text);
    maptext::EntryList read(text.c_str(), end, maptext::kOverLengthOfEntry);
    unflattenAt(text.c_str(), end, 0, read);
    read.finish();
}

void FlattenableMap::unflattenAt(const char* text, const char* end, int depth,
                                 maptext::EntryList& list) {
    using maptext::findFirst;
    maptext::ReadObserver* const observer = list.observer;
    // This library's rule for nesting: a map this deep is left empty, so that
    // no text, however deep, takes the parser past a fixed depth.
    if (depth >= kMaxNestingDepth) {
        if (text != end) {
            if (list.mayLog()) maptext::logOverDepth(text, end, kMaxNestingDepth);
            if (observer != nullptr) observer->mapTooDeep(text, end, depth);
        }
        mMap.clear();
        return;
    }
    if (observer != nullptr) observer->mapBegin(text, end, depth);

    // The entries are gathered at the end of `list` (nested maps use the
    // space after them while a value is read), then put in key order once:
    // as they are when every key ascends (as in every text that flatten()
    // writes), reversed when every key goes back, else by a stable sort. A
    // key equal to the one just before it replaces that entry, so a run of
    // one key keeps the order and the path. mMap is then filled to its exact
    // size.
    std::vector<PendingEntry>& entries = list.entries;
    // The first map of a read makes room ahead for about one entry per 32
    // bytes of its text (at most kEntriesAhead), instead of growing from none.
    constexpr size_t kEntriesAhead = 1024;
    if (entries.capacity() == 0) {
        list.reserveEntries(std::min(static_cast<size_t>(end - text) / 32 + 1, kEntriesAhead));
    }
    const size_t base = entries.size();
    bool ascending = true;   // every key above the one before
    bool descending = true;  // every key below the one before
    const char* cursor = text;
    for (;;) {
        const char* const equals = findFirst(cursor, end, '=');
        if (equals == nullptr) {
            if (observer != nullptr && cursor != end) observer->textWithoutEntry(cursor, end);
            break;
        }
        const size_t keyLength = static_cast<size_t>(equals - cursor);
        if (keyLength > kMaxEntryLength) {
            if (list.mayLog())
                maptext::logOverLength(maptext::kOverLengthOfEntry, cursor, end, keyLength);
            if (observer != nullptr) observer->keyOverLimit(cursor, keyLength);
            break;
        }
        const char* const value = equals + 1;
        const char* const searchStart = list.valueEndSearchStart(value, end);
        if (observer != nullptr && searchStart == value && value != end && *value == '[') {
            observer->bracketNeverCloses(value);
        }
        const char* const semicolon = findFirst(searchStart, end, ';');
        const char* const valueEnd = semicolon != nullptr ? semicolon : end;
        // The last value, which no ';' ends, has no length limit.
        if (semicolon != nullptr && static_cast<size_t>(valueEnd - value) > kMaxEntryLength) {
            if (list.mayLog()) {
                maptext::logOverLength(maptext::kOverLengthOfEntry, value, end,
                                       static_cast<size_t>(valueEnd - value));
            }
            if (observer != nullptr)
                observer->valueOverLimit(value, static_cast<size_t>(valueEnd - value));
            break;
        }
        // The entry's place in the map and its key (the first entry of a map
        // also makes the block of the map's array), then its value, from a
        // chunk of the read's pool.
        const size_t placeCost = entryPlaceCost(keyLength, entries.size() == base);
        if (!list.charge(placeCost + maptext::HeapCost::pooledValue()) || !list.roomForEntry() ||
            !list.roomForValue()) {
            break;
        }
        if (observer != nullptr) observer->entry(cursor, keyLength, value, valueEnd);
        sp<TypedValue> parsed = list.values.newValue();
        if (!parsed->parse(value, valueEnd, depth, list)) break;
        if (observer != nullptr) {
            observer->valueRead(value, valueEnd, searchStart != value ? searchStart : nullptr,
                                parsed->mType);
        }
        bool replaced = false;
        if (entries.size() != base) {
            PendingEntry& previous = entries.back();
            const int order =
                maptext::compareKeys(cursor, keyLength, previous.key, previous.keyLength);
            if (order == 0) {
                // A key equal to the one just before replaces it, as the last
                // of equal keys wins in any order: a run of one key holds one
                // value. The value it replaces goes, with its charge, and this
                // entry takes no place of its own.
                list.refund(placeCost + maptext::heldCost(*previous.value));
                previous.value = std::move(parsed);
                replaced = true;
            } else {
                ascending = ascending && order > 0;
                descending = descending && order < 0;
            }
        }
        if (!replaced) entries.push_back({cursor, keyLength, std::move(parsed)});
        if (semicolon == nullptr || list.isOverBudget()) break;
        cursor = semicolon + 1;
    }

    // This library's rule: the text may be one of this map's own values (or
    // lie inside one), so a map that holds entries gets the entries stored
    // into a new content, their keys copied out of the text, and its old
    // content goes only after that: the text is not read again once it may
    // be freed. An empty map (the common case) is filled in place.
    if (mMap.size() == 0) {
        maptext::storeInKeyOrder(mMap, entries, base, ascending, descending);
    } else {
        Entries read;
        maptext::storeInKeyOrder(read, entries, base, ascending, descending);
        mMap = std::move(read);
    }
    if (observer != nullptr) observer->mapEnd();
}

namespace maptext {

void readObserved(FlattenableMap& map, const char* text, const char* end, ReadObserver& observer) {
    EntryList entries(EntryList::Unbounded{}, text, end);
    entries.observer = &observer;
    ReaderAccess::read(map, text, end, entries);
}

}  // namespace maptext
}  // namespace android
