// FlattenableMap: the map of keys to typed values, and writing its map text.
// Each value's own text is TypedValue's; reading a map text is the reader's
// (internal/Reader.h).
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

#include "FlattenableMap/internal/BracketMatches.h"
#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/FormatTexts.h"
#include "FlattenableMap/internal/KeyOrder.h"
#include "FlattenableMap/internal/NumberRules.h"
#include "FlattenableMap/internal/Outcome.h"
#include "FlattenableMap/internal/Reader.h"
#include "FlattenableMap/internal/TextBuffer.h"
#include "FlattenableMap/internal/TypeCodes.h"
#include "FlattenableMap/internal/ValuePool.h"
#include "FlattenableMap/internal/Writer.h"

namespace android {
namespace {

using Payload = decltype(TypedValue::mValue);
using maptext::Entries;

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
// back as the map (the reason of the log lines), or null when it does;
// `bracketsBalance` and `holdsBackslash` are what the text's bytes tell
// (appendElementBytes() counts them while it writes them).
const char* whyElementWouldNotReadBack(const char* text, const char* end, bool bracketsBalance,
                                       bool holdsBackslash) {
    if (!bracketsBalance) return maptext::kBracketsDoNotBalance;
    if (holdsBackslash && !backslashesAreTheFormats(text, end))
        return maptext::kBackslashInKeyOrString;
    return nullptr;
}

// The same, for a text whose bytes have not been looked at.
const char* whyElementWouldNotReadBack(const char* text, const char* end) {
    return whyElementWouldNotReadBack(text, end, maptext::bracketsBalance(text, end),
                                      maptext::findFirst(text, end, '\\') != nullptr);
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
// map). Eight bytes at a time: a text without any of '\0', '[', ']' and '\'
// is copied whole once its words are looked at; in any other, a word without
// them is copied as it is.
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
    // '[', '\' and ']' are the bytes 0x5B to 0x5D: one range test finds all
    // three, and one more any zero byte (marking, besides, some bytes after a
    // zero, which ends the text anyway). A byte's mark depends on that byte
    // alone, but for the bytes after a zero byte.
    const auto marks = [](uint64_t word) {
        const uint64_t low = word & words::kLow7;
        return (((words::kOnes * (127 + 0x5E) - low) & ~word &
                 (low + words::kOnes * (127 - 0x5A))) |
                ((word - words::kOnes) & ~word)) &
               ~words::kLow7;
    };
    // Most texts hold none of those bytes: one pass over their words, which
    // stores nothing, tells so, and the text is then copied whole, its
    // brackets balanced and without '\'. The last word may overlap the one
    // before. Any other text is counted below, from its first byte.
    if (length >= 8) {
        uint64_t marked = marks(words::load(end - 8));
        for (const char* q = p; end - q > 8; q += 8) marked |= marks(words::load(q));
        if (marked == 0) {
            std::memcpy(to, p, length);
            out.commit(to + length);
            return {true, false};
        }
    }
    for (; end - p >= 8; p += 8, to += 8) {
        const uint64_t word = words::load(p);
        std::memcpy(to, &word, sizeof word);
        const uint64_t marked = marks(word);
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
    // Fewer than eight bytes left after whole words: in one move, the word
    // that ends with them, when none of them is marked. The bytes before
    // them were looked at already and hold no zero byte, so they mark none
    // of them.
    if (end - p < 8 && p != end && length >= 8) {
        const size_t left = static_cast<size_t>(end - p);
        const uint64_t word = words::load(end - 8);
        if ((marks(word) & (~uint64_t{0} << (8 * (8 - left)))) == 0) {
            std::memcpy(to + left - 8, &word, sizeof word);
            to += left;
            p = end;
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
// without log lines of its own; false, with `refusal` filled in, when one
// would not read back.
bool mapsReadBack(const TypedValue& value, const char* key, maptext::SetRecord& refusal) {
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
                refusal = {maptext::SetOutcome::kMapNotReadBack, key, index, reason};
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
bool stringsReadBack(const TypedValue& value) {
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

// The values go in the destructor's body, taken out as clear() takes them, with the
// slots of the values that came from a read's pool given back a chunk at a
// time (ValuePool.h).
FlattenableMap::~FlattenableMap() {
    const maptext::SlotGathering gathering;
    const Entries released(std::move(mMap));
    mMap = Entries();
}

void FlattenableMap::set(const char* key, const sp<TypedValue>& value) {
    using maptext::SetOutcome;
    if (std::strpbrk(key, "=;@") != nullptr) {
        maptext::finishSet({SetOutcome::kInvalidKey, key});
        return;
    }
    // This library's rule: a null value, or a string value without its
    // string, is refused, so that the map never holds a value that flatten()
    // cannot write.
    if (value == nullptr ||
        (value->mType == TypedValue::TYPE_STRING && value->mValue.stringValue == nullptr)) {
        maptext::finishSet({SetOutcome::kNullValue, key});
        return;
    }
    if (value->mType == TypedValue::TYPE_STRING &&
        std::strpbrk(value->mValue.stringValue->c_str(), "=;") != nullptr) {
        maptext::finishSet({SetOutcome::kInvalidString, value->mValue.stringValue->c_str()});
        return;
    }
    maptext::SetRecord refusal{SetOutcome::kStored};
    if (value->mType == TypedValue::TYPE_MAP_ARRAY && !mapsReadBack(*value, key, refusal)) {
        maptext::finishSet(refusal);
        return;
    }
    if (value->mType == TypedValue::TYPE_STRING_ARRAY && !stringsReadBack(*value)) {
        maptext::finishSet({SetOutcome::kStringArrayNotReadBack, key});
        return;
    }
    // The value is held before an old entry goes, so `value` may refer to
    // the entry it replaces.
    sp<TypedValue> storedValue(value);
    maptext::addEntry(mMap, String8(key), std::move(storedValue));
    maptext::finishSet({SetOutcome::kStored});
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

namespace {

// The list forms store nothing, and log nothing, for an empty list
// (`typed` null).
void setArray(FlattenableMap& map, const char* key, const sp<TypedValue>& typed) {
    if (typed != nullptr) {
        map.set(key, typed);
    } else {
        maptext::finishSet({maptext::SetOutcome::kEmptyList, key});
    }
}

}  // namespace

void FlattenableMap::set(const char* key, List<int>& values) {
    setArray(*this, key, arrayValue(TypedValue::TYPE_INT32_ARRAY, values, &Payload::int32List));
}

void FlattenableMap::set(const char* key, List<long long>& values) {
    setArray(*this, key, arrayValue(TypedValue::TYPE_INT64_ARRAY, values, &Payload::int64List));
}

void FlattenableMap::set(const char* key, List<unsigned long long>& values) {
    setArray(*this, key, arrayValue(TypedValue::TYPE_UINT64_ARRAY, values, &Payload::uint64List));
}

void FlattenableMap::set(const char* key, List<String8>& values) {
    setArray(*this, key, arrayValue(TypedValue::TYPE_STRING_ARRAY, values, &Payload::stringList));
}

void FlattenableMap::set(const char* key, List<AString>& values) {
    setArray(*this, key, arrayValue(TypedValue::TYPE_STRING_ARRAY, values, &Payload::stringList));
}

void FlattenableMap::set(const char* key, List<sp<FlattenableMap>>& values) {
    setArray(*this, key, arrayValue(TypedValue::TYPE_MAP_ARRAY, values, &Payload::mapList));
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

// The entries are taken out whole: moved where the array moves, else
// shared with `released` (the platform's array is shared on copy), and the
// map then given an empty array of its own. The map's clear() would instead
// copy a shared array to empty it: every key and value taken and released
// once more.
void FlattenableMap::clear() {
    const Entries released(std::move(mMap));
    mMap = Entries();
}

namespace {

// flatten() of `map` with this thread's `nesting`, which is found once: the
// compiler may otherwise find a thread_local's address again after each
// call (on the platform, a call into the dynamic linker per access). This
// library's rule: flatten() nests no deeper than unflatten() reads. A map at
// depth kMaxNestingDepth is written as an empty map, which is what
// unflatten() would keep of it, so a map that holds itself returns.
__attribute__((noinline)) String8 flattenWith(const FlattenableMap& map,
                                              maptext::FlattenNesting& nesting) {
    if (nesting.depth >= FlattenableMap::kMaxNestingDepth) {
        if (map.size() != 0 && !nesting.cutLogged && nesting.quiet == 0) {
            nesting.cutLogged = true;
            if (nesting.lines.admit())
                maptext::logFlattenOverDepth(FlattenableMap::kMaxNestingDepth);
        }
        return String8();
    }
    const maptext::OutermostWrite write(nesting);
    // Room for entries of typical length; longer ones grow the buffer.
    constexpr size_t kTypicalEntryLength = 40;
    const size_t capacity = map.size() * kTypicalEntryLength;
    if (nesting.depth == 0) {
        ++nesting.depth;
        String8 text = writeOutermostText(
            capacity, [&map](maptext::TextBuffer& out) { maptext::appendMapText(out, map); });
        --nesting.depth;
        return text;
    }
    ++nesting.depth;
    maptext::TextBuffer out(capacity, maptext::TextBuffer::kForText);
    maptext::appendMapText(out, map);
    --nesting.depth;
    return out.takeText();
}

}  // namespace

String8 FlattenableMap::flatten() {
    maptext::FlattenNesting* nesting = &tFlattenNesting;
#if defined(__GNUC__)
    // The address, once found, is opaque to the optimiser, which would
    // otherwise put the thread_local back into flattenWith().
    asm("" : "+r"(nesting));
#endif
    return flattenWith(*this, *nesting);
}

namespace maptext {

// The text the map's own (virtual) flatten() returns, so that a derived class
// that writes its maps differently is heard at every level, or an empty map
// when that text would not read back as the map (whyElementWouldNotReadBack).
// This is checked on every flatten(), since the maps of an array are the
// caller's and may change after set().
void appendElementText(TextBuffer& out, FlattenableMap& map, size_t index, const char* key) {
    const size_t start = out.size();
    const WrittenElement written = appendElementBytes(out, map.flatten());
    const char* const reason = whyElementWouldNotReadBack(
        out.data() + start, out.data() + out.size(), written.bracketsBalance, written.backslash);
    if (reason != nullptr) {
        out.truncate(start);
        FlattenNesting& nesting = tFlattenNesting;
        if (nesting.quiet == 0 && nesting.lines.admit())
            logMapNotReadBack(kMapWrittenEmptyFormat, index, key, reason);
    }
}

namespace {

// The text before an entry's value: ';' (but before the first entry), the
// key and '='.
struct EntryKey {
    static constexpr size_t kMaxExtraBytes = 2;  // ';' and '='

    const char* bytes;
    size_t length;
    bool first;

    // Writes the text at `to`, which has room for length + kMaxExtraBytes
    // bytes, and returns its end. The ';' is written before the first entry
    // too, and then written over.
    char* write(char* to) const {
        *to = ';';
        to += first ? 0 : 1;
        copyBytes(to, bytes, length);
        to[length] = '=';
        return to + length + 1;
    }
};

// Appends the entry of `key` and `value`, a single value of type kId, in one
// reservation of room.
template <TypeId kId>
void appendSingleEntry(TextBuffer& out, const EntryKey& key, const TypedValue& value) {
    const SingleValueText<kId> text(value);
    out.commit(
        text.write(key.write(out.room(EntryKey::kMaxExtraBytes + key.length + text.room()))));
}

}  // namespace

// An entry of a single value takes one reservation of room for its key and
// its value's text; the choice of type is made once, here.
void appendMapText(TextBuffer& out, const FlattenableMap& map) {
    for (size_t i = 0; i < map.size(); ++i) {
        const String8& keyText = map.keyAt(i);
        // length() is a call on the platform: asked once.
        const EntryKey key{keyText.c_str(), keyText.length(), i == 0};
        const TypedValue& value = *map.valueAt(i);
        switch (writtenTypeOf(value)) {
            case TypeId::kInt32: appendSingleEntry<TypeId::kInt32>(out, key, value); break;
            case TypeId::kInt64: appendSingleEntry<TypeId::kInt64>(out, key, value); break;
            case TypeId::kFloat: appendSingleEntry<TypeId::kFloat>(out, key, value); break;
            case TypeId::kBool: appendSingleEntry<TypeId::kBool>(out, key, value); break;
            case TypeId::kString: appendSingleEntry<TypeId::kString>(out, key, value); break;
            case TypeId::kInt32Array:
            case TypeId::kInt64Array:
            case TypeId::kUint64Array:
            case TypeId::kStringArray:
            case TypeId::kMapArray:
                out.commit(key.write(out.room(EntryKey::kMaxExtraBytes + key.length)));
                appendValueText(out, value, key.bytes);
                break;
        }
    }
}

}  // namespace maptext

void FlattenableMap::unflatten(const String8& text) {
    const char* const end = maptext::textEnd(text);
    maptext::ReadState read(text.c_str(), end, maptext::kOverLengthOfEntry);
    maptext::Reader::unflattenAt(*this, text.c_str(), end, 0, read);
    read.finish();
    maptext::finishRead(read.record);
}

// Each Watch keeps the thread's counts as they were when it was made; its
// answers are the counts since (maptext::ThreadTally, Outcome.h).
FlattenableMap::Watch::Watch() {
    const maptext::ThreadTally& tally = maptext::tThreadOutcomes.tally;
    mSets = tally.sets;
    mSetsNotStored = tally.setsNotStored;
    mReads = tally.reads;
    mReadsNotExact = tally.readsNotExact;
}

size_t FlattenableMap::Watch::sets() const { return maptext::tThreadOutcomes.tally.sets - mSets; }

size_t FlattenableMap::Watch::setsNotStored() const {
    return maptext::tThreadOutcomes.tally.setsNotStored - mSetsNotStored;
}

size_t FlattenableMap::Watch::reads() const {
    return maptext::tThreadOutcomes.tally.reads - mReads;
}

size_t FlattenableMap::Watch::readsNotExact() const {
    return maptext::tThreadOutcomes.tally.readsNotExact - mReadsNotExact;
}

}  // namespace android
