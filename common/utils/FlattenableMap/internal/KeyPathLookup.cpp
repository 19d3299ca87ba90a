#include "FlattenableMap/internal/KeyPathLookup.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/ArrayPayload.h"
#include "FlattenableMap/internal/BracketMatches.h"
#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/HeapCost.h"
#include "FlattenableMap/internal/Reader.h"
#include "FlattenableMap/internal/TypeCodes.h"

namespace android {
namespace maptext {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The quoting rule, written once: reads the byte of a quoted key at `p`
// (below `end`, not the closing '"') into `byte`; returns where the next one
// starts, or null when an escape there is not well-formed.
const char* readQuotedByte(const char* p, const char* end, char* byte) {
    if (*p != '\\') {
        *byte = *p;
        return p + 1;
    }
    if (end - p < 2) return nullptr;
    switch (p[1]) {
        case '"': *byte = '"'; return p + 2;
        case '\\': *byte = '\\'; return p + 2;
        case 'n': *byte = '\n'; return p + 2;
        case 'r': *byte = '\r'; return p + 2;
        case 't': *byte = '\t'; return p + 2;
        case 'x': {
            if (end - p < 4) return nullptr;
            const int high = hexDigit(p[2]);
            const int low = hexDigit(p[3]);
            if (high < 0 || low < 0) return nullptr;
            *byte = static_cast<char>(high * 16 + low);
            return p + 4;
        }
        default: return nullptr;
    }
}

}  // namespace

size_t quotedKeyLength(const char* begin, const char* end) {
    if (begin == end || *begin != '"') return 0;
    for (const char* p = begin + 1; p != end;) {
        if (*p == '"') return static_cast<size_t>(p + 1 - begin);
        char byte;
        p = readQuotedByte(p, end, &byte);
        if (p == nullptr) return 0;
    }
    return 0;
}

bool PathKey::quotedMatches(const char* key, size_t length) const {
    size_t i = 0;
    for (const char* p = begin; p != end; ++i) {
        char byte;
        p = readQuotedByte(p, end, &byte);
        if (i == length || byte != key[i]) return false;
    }
    return i == length;
}

size_t PathKey::copyBytes(char* out) const {
    if (!quoted) {
        std::memcpy(out, begin, static_cast<size_t>(end - begin));
        return static_cast<size_t>(end - begin);
    }
    size_t count = 0;
    for (const char* p = begin; p != end;) p = readQuotedByte(p, end, &out[count++]);
    return count;
}

// An upper bound of what a read charges at its peak, from counts of the
// bytes that make objects: each entry has its '=', each array element but
// the last of its array a separator (',' or '\'), and every value is an
// entry's. Keys, strings and string elements are disjoint stretches of the
// text, and HeapCost::string(n) is at most 2n + 64.
bool readCertainlyFits(const char* text, const char* end, size_t budget) {
    const size_t length = static_cast<size_t>(end - text);
    if (length <= kReadWholeBytes) return true;
    // The three counts in one pass over the text.
    size_t entries = 0;
    size_t separators = 0;
    size_t brackets = 0;
    const char* p = text;
#if MAPTEXT_WORD_SCANS
    // Each count is kept a byte per place of the word, for up to 255 words
    // (a byte holds 255), then summed. What is counted a word at a time is
    // the bytes that are not the one looked for: ((x & 0x7F) + 0x7F) | x of a
    // byte x of the word XOR the byte has its high bit set unless it is zero.
    const auto sum = [](uint64_t counts) {
        constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFu;
        const uint64_t pairs = (counts & kEvenBytes) + ((counts >> 8) & kEvenBytes);
        return static_cast<size_t>((pairs * 0x0001000100010001u) >> 48);
    };
    const auto other = [](uint64_t word, char byte) {
        const uint64_t x = word ^ words::broadcast(byte);
        return ((x & words::kLow7) + words::kLow7) | x;
    };
    while (end - p >= 8) {
        const size_t block = std::min<size_t>(static_cast<size_t>(end - p) / 8, 255);
        uint64_t notEntries = 0;
        uint64_t notSeparators = 0;
        uint64_t notBrackets = 0;
        for (size_t i = 0; i < block; ++i, p += 8) {
            const uint64_t word = words::load(p);
            notEntries += (other(word, '=') >> 7) & words::kOnes;
            notSeparators += ((other(word, ',') & other(word, '\\')) >> 7) & words::kOnes;
            notBrackets += (other(word, '[') >> 7) & words::kOnes;
        }
        entries += 8 * block - sum(notEntries);
        separators += 8 * block - sum(notSeparators);
        brackets += 8 * block - sum(notBrackets);
    }
#endif
    for (; p != end; ++p) {
        entries += *p == '=' ? 1 : 0;
        separators += *p == ',' || *p == '\\' ? 1 : 0;
        brackets += *p == '[' ? 1 : 0;
    }
    constexpr size_t kStringSlack = 64;
    constexpr size_t kList = HeapCost::list<String8>() > HeapCost::list<sp<FlattenableMap>>()
                                 ? HeapCost::list<String8>()
                                 : HeapCost::list<sp<FlattenableMap>>();
    constexpr size_t kNode = HeapCost::listNode<String8>() > HeapCost::listNode<long long>()
                                 ? HeapCost::listNode<String8>()
                                 : HeapCost::listNode<long long>();
    // An element: its node, its string or its map.
    constexpr size_t kElement = kNode + kStringSlack + HeapCost::mapElement();
    // An entry: its place, key, pooled value and share of a chunk, and its
    // value's payload (a string or a list), and the last element of an
    // array.
    constexpr size_t kEntry = HeapCost::mapSlot() + HeapCost::kMapSlotsOverhead + kStringSlack +
                              HeapCost::pooledValue() + kChunkShare + HeapCost::stringValue(0) +
                              kStringSlack + kList + kElement;
    // A block of `bytes`, at most (heapBlockCost).
    const auto block = [](long double bytes) { return bytes + 4096 + 4 * sizeof(size_t); };
    // The sum in long double, where no count overflows it: the strings, the
    // entries and elements, the gathered entries as their array grows (old
    // and new at once, from the room made ahead), the index of brackets, a
    // chunk of values and what a read takes besides.
    const long double bound = 2.0L * length + static_cast<long double>(entries) * kEntry +
                              static_cast<long double>(separators) * kElement +
                              2 * block((2.0L * entries + 1024 + 16) * sizeof(PendingEntry)) +
                              block(static_cast<long double>(brackets) * sizeof(size_t)) +
                              HeapCost::valueChunk() + kFixedReadCost;
    return bound <= static_cast<long double>(budget);
}

namespace {

// A new value read from the value text [text, end) of an entry of a map at
// nesting depth `depth`, as unflatten() reads it.
sp<TypedValue> readValue(const char* text, const char* end, int depth, ReadState& read) {
    sp<TypedValue> value = new TypedValue();
    Reader::parse(*value, text, end, depth, read);
    return value;
}

// A new map read from the map text [text, end) at nesting depth `depth`.
sp<FlattenableMap> readMap(const char* text, const char* end, int depth, ReadState& read) {
    sp<FlattenableMap> map = new FlattenableMap();
    Reader::unflattenAt(*map, text, end, depth, read);
    return map;
}

// A map to walk as text: [begin, end) read at nesting depth `depth`.
struct TextMap {
    const char* begin;
    const char* end;
    int depth;
};
// An entry's value text [begin, end) in a map at nesting depth `depth`.
struct TextValue {
    const char* begin;
    const char* end;
    int depth;
};

// The '=' and ';' of a map text in order, found a word at a time: each word
// is examined once for both (and for a few bytes near them, passed over), so
// that the walk over the entries reads each byte once and no search for a
// ';' waits for the search for the '=' before it.
class EntryMarks {
public:
    // The marks of [begin, end).
    EntryMarks(const char* begin, const char* end)
        : mEnd(end)
#if MAPTEXT_WORD_SCANS
          ,
          mLength(end - begin)
#endif
    {
        seek(begin);
    }

    // The first `byte` ('=' or ';') after the mark found last, or after the
    // place of the last seek(); null when there is none before the end.
    const char* next(char byte) {
#if MAPTEXT_WORD_SCANS
        for (;;) {
            while (mMarks == 0) {
                if (mWord > -2 * kWord) {
                    // No whole word follows: the word that ends at the end
                    // holds the bytes left, after those already examined.
                    if (mWord >= -kWord) return nullptr;
                    mMarks = marksAfter(mWord + 2 * kWord);
                    mWord = -kWord;
                    continue;
                }
                mWord += kWord;
                mMarks = marksOf(words::load(mEnd + mWord));
            }
            const char* const at = mEnd + mWord + words::firstMarked(mMarks);
            mMarks &= mMarks - 1;
            if (*at == byte) return at;
        }
#else
        const char* const at = findFirst(mFrom, mEnd, byte);
        if (at != nullptr) mFrom = at + 1;
        return at;
#endif
    }

    // Goes on from `at` (at or before the end, after every mark found): the
    // marks before it are passed over.
    void seek(const char* at) {
#if MAPTEXT_WORD_SCANS
        const ptrdiff_t offset = at - mEnd;
        if (offset <= -kWord) {
            mWord = offset;
            mMarks = marksOf(words::load(at));
        } else if (mLength >= kWord) {
            mMarks = offset == 0 ? 0 : marksAfter(offset + kWord);
            mWord = -kWord;
        } else {
            // A text shorter than a word: its bytes from `at` as the low
            // bytes of one, the others zero (neither '=' nor ';'); no word
            // follows.
            uint64_t word = 0;
            for (ptrdiff_t i = 0; i < -offset; ++i)
                word |= uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
            mWord = offset;
            mMarks = marksOf(word);
        }
#else
        mFrom = at;
#endif
    }

private:
#if MAPTEXT_WORD_SCANS
    static constexpr ptrdiff_t kWord = 8;

    // The bytes of `word` from ';' to '=', each marked as equalBytes() marks,
    // and those from 0xBB to 0xBD, which next() passes over with '<'. Of the
    // low seven bits of a byte, adding 0x80 - ';' sets the high bit when they
    // are at least ';', adding 0x80 - '>' when they are above '='; neither
    // carries into the next byte.
    static uint64_t marksOf(uint64_t word) {
        const uint64_t low = word & words::kLow7;
        return ((low + words::broadcast(static_cast<char>(0x80 - ';'))) ^
                (low + words::broadcast(static_cast<char>(0x80 - '>')))) &
               ~words::kLow7;
    }
    // The marks of the word that ends at the end (the text holds one), but
    // for its first `examined` bytes (1 to 7).
    uint64_t marksAfter(ptrdiff_t examined) const {
        return marksOf(words::load(mEnd - kWord)) >> (8 * examined) << (8 * examined);
    }
#endif

    const char* mEnd;
#if MAPTEXT_WORD_SCANS
    ptrdiff_t mLength;
    // The word whose marks not yet passed are in mMarks, from the end (so
    // negative): at most -kWord, but for a text shorter than a word.
    ptrdiff_t mWord;
    uint64_t mMarks;
#else
    const char* mFrom;
#endif
};

// Walks the text itself: each map's entries are found as unflattenAt finds
// them, the value and map at the end are read as it reads them (quietly,
// `read`). Nothing else is made.
class TextSource {
public:
    using Map = TextMap;
    using Value = TextValue;

    explicit TextSource(ReadState& read) : mRead(read) {}

    // The value of the last entry of `map` under `key`, as unflattenAt reads
    // the map; false when none is read.
    bool lastValue(const TextMap& map, const PathKey& key, TextValue* value) const {
        // This library's rule for nesting: such a map is left empty.
        if (map.depth >= FlattenableMap::kMaxNestingDepth) return false;
        if (key.quoted) {
            const auto quoted = [&key](const char* bytes, size_t length) {
                return key.matches(bytes, length);
            };
            return walkEntries(map, quoted, value);
        }
        // A bare key is compared as PathKey::matches() compares it (its
        // length first, then its bytes), without a call per entry.
        const char* const keyBytes = key.begin;
        const size_t keyLength = static_cast<size_t>(key.end - key.begin);
        const auto bare = [keyBytes, keyLength](const char* bytes, size_t length) {
            return length == keyLength && std::memcmp(bytes, keyBytes, length) == 0;
        };
        return walkEntries(map, bare, value);
    }

    // The type the value reads as: its code, or a string for text outside
    // the format.
    static int32_t typeOf(const TextValue& value) {
        const int32_t code = readTypeCode(value.begin, value.end).code;
        return findType(code) != nullptr ? code : TypedValue::TYPE_STRING;
    }

    // The map at `index` of the map array `value`, cut as Reader::parse
    // cuts it; false, with the number of maps in `count`, when there is none.
    bool mapAt(const TextValue& value, size_t index, TextMap* map, size_t* count) const {
        const char* const at = readTypeCode(value.begin, value.end).at;
        size_t cut = 0;
        cutElements(value.begin, at, value.end, kSeparatorOf<TypeId::kMapArray>, nullptr, mRead,
                    [&](const char* b, const char* e) {
                        if (cut++ != index) return true;
                        *map = TextMap{b, e, value.depth + 1};
                        return false;
                    });
        *count = cut;
        return cut > index;
    }

    sp<TypedValue> valueOf(const TextValue& value) const {
        return readValue(value.begin, value.end, value.depth, mRead);
    }
    sp<FlattenableMap> mapOf(const TextMap& map) const {
        return readMap(map.begin, map.end, map.depth, mRead);
    }

private:
    // lastValue() over the entries of `map`, whose keys `matches(bytes,
    // length)` compares with the key looked for.
    template <typename Matches>
    static bool walkEntries(const TextMap& map, const Matches& matches, TextValue* value) {
        const char* const end = map.end;
        const char* foundBegin = nullptr;
        const char* foundEnd = nullptr;
        std::unique_ptr<BracketMatches> brackets;
        EntryMarks marks(map.begin, end);
        for (const char* cursor = map.begin;;) {
            const char* const equals = marks.next('=');
            if (equals == nullptr) break;
            const size_t keyLength = static_cast<size_t>(equals - cursor);
            if (keyLength > FlattenableMap::kMaxEntryLength) break;
            const char* const begin = equals + 1;
            // The ';' that ends the value is the first from where the rule
            // says: its first byte, or the ']' that matches a leading '['.
            if (begin != end && *begin == '[') {
                const char* const searchStart = valueEndSearchStart(begin, end, brackets);
                if (searchStart != begin) marks.seek(searchStart);
            }
            const char* const semicolon = marks.next(';');
            const char* const valueEnd = semicolon != nullptr ? semicolon : end;
            if (semicolon != nullptr &&
                static_cast<size_t>(valueEnd - begin) > FlattenableMap::kMaxEntryLength) {
                break;
            }
            if (matches(cursor, keyLength)) {
                foundBegin = begin;
                foundEnd = valueEnd;
            }
            if (semicolon == nullptr) break;
            cursor = semicolon + 1;
        }
        if (foundBegin == nullptr) return false;
        *value = TextValue{foundBegin, foundEnd, map.depth};
        return true;
    }

    ReadState& mRead;
};

// Walks a map read whole: for a text whose read may run over its budget,
// where only the read itself says what it keeps.
class MapSource {
public:
    using Map = const FlattenableMap*;
    using Value = const sp<TypedValue>*;

    static bool lastValue(const FlattenableMap* map, const PathKey& key, Value* value) {
        for (size_t i = 0; i < map->size(); ++i) {
            const String8& stored = map->keyAt(i);
            if (key.matches(stored.c_str(), stored.length())) {
                *value = &map->valueAt(i);
                return true;
            }
        }
        return false;
    }
    static int32_t typeOf(Value value) { return (*value)->mType; }
    static bool mapAt(Value value, size_t index, Map* map, size_t* count) {
        const List<sp<FlattenableMap>>* const maps = (*value)->mValue.mapList;
        size_t i = 0;
        if (maps != nullptr) {
            for (const sp<FlattenableMap>& nested : *maps) {
                if (i++ == index) {
                    *map = nested.get();
                    return true;
                }
            }
        }
        *count = i;
        return false;
    }
    static sp<TypedValue> valueOf(Value value) { return *value; }
    static sp<FlattenableMap> mapOf(Map map) { return const_cast<FlattenableMap*>(map); }
};

// The walk along a path, over either source.
template <typename Source>
class PathWalk {
public:
    using Map = typename Source::Map;
    using Value = typename Source::Value;

    PathWalk(const Source& source, const char* path, const char* pathEnd, PathTargets targets,
             PathFailureSink* sink)
        : mSource(source), mPath(path), mPathEnd(pathEnd), mTargets(targets), mSink(sink) {}

    // Follows the path from `at`, where a key of `map` starts.
    bool find(const Map& map, const char* at, const PathStep* outer, PathTarget* target) {
        if (at != mPathEnd && *at == '"') {
            const size_t length = quotedKeyLength(at, mPathEnd);
            if (length == 0) {
                PathFailure failure{};
                failure.at = offset(at);
                failure.why = PathStop::kKeyNotQuoted;
                failure.outer = outer;
                report(failure);
                return false;
            }
            const PathKey key{at + 1, at + length - 1, true};
            return findAfterKey(map, key, at, at + length, outer, target);
        }
        // A bare key ends at the path's end or at one of its '['.
        for (const char* stop = findFirst(at, mPathEnd, '[');;
             stop = findFirst(stop + 1, mPathEnd, '[')) {
            const char* const keyEnd = stop != nullptr ? stop : mPathEnd;
            if (findAfterKey(map, PathKey{at, keyEnd, false}, at, keyEnd, outer, target))
                return true;
            if (stop == nullptr) return false;
        }
    }

private:
    // The entry `key` of `map`, written from `keyStart`; the path goes on at
    // `at`.
    bool findAfterKey(const Map& map, const PathKey& key, const char* keyStart, const char* at,
                      const PathStep* outer, PathTarget* target) {
        Value value{};
        if (!mSource.lastValue(map, key, &value)) {
            PathFailure failure{};
            failure.outer = outer;
            failure.key = key;
            failure.at = offset(keyStart);
            failure.why = PathStop::kNoKey;
            report(failure);
            return false;
        }
        if (at == mPathEnd) {
            target->value = mSource.valueOf(value);
            return true;
        }
        PathFailure failure{};
        failure.outer = outer;
        failure.key = key;
        // "[<index>]", at most nine digits.
        const char* close = at + 1;
        while (close < mPathEnd && isDigit(*close)) ++close;
        failure.at = offset(at);
        if (*at != '[' || close == at + 1 || close == mPathEnd || *close != ']' ||
            close - at > 10) {
            failure.why = PathStop::kNoIndexNorEnd;
            report(failure);
            return false;
        }
        failure.type = mSource.typeOf(value);
        if (failure.type != TypedValue::TYPE_MAP_ARRAY) {
            failure.why = PathStop::kNotMapArray;
            report(failure);
            return false;
        }
        size_t index = 0;
        for (const char* p = at + 1; p != close; ++p) index = index * 10 + (*p - '0');
        failure.index = index;
        Map nested{};
        if (!mSource.mapAt(value, index, &nested, &failure.maps)) {
            failure.why = PathStop::kNoMapAtIndex;
            report(failure);
            return false;
        }
        const char* const after = close + 1;
        if (after == mPathEnd) {
            if (mTargets == PathTargets::kValues) {
                failure.why = PathStop::kMapNoValue;
                report(failure);
                return false;
            }
            target->map = mSource.mapOf(nested);
            return true;
        }
        if (*after != '.') {
            failure.at = offset(after);
            failure.why = PathStop::kNoDotNorEnd;
            report(failure);
            return false;
        }
        const PathStep step{outer, key, index};
        return find(nested, after + 1, &step, target);
    }

    size_t offset(const char* p) const { return static_cast<size_t>(p - mPath); }
    void report(const PathFailure& failure) {
        if (mSink != nullptr) mSink->fail(failure);
    }

    const Source& mSource;
    const char* mPath;
    const char* mPathEnd;
    PathTargets mTargets;
    PathFailureSink* mSink;
};

}  // namespace

PathTarget lookUpPath(const char* text, const char* end, const char* path, const char* pathEnd,
                      ReadBound bound, PathTargets targets, PathFailureSink* sink) {
    PathTarget target;
    const bool bounded = bound == ReadBound::kHeapBudget;
    ReadState read(ReadState::Quiet{bounded}, text, end);
    if (bounded && !readCertainlyFits(text, end, read.budget())) {
        // Only the read itself says where it runs out: the whole map is read
        // (quietly, as unflatten() reads it) and walked.
        const sp<FlattenableMap> whole = readMap(text, end, 0, read);
        const MapSource source;
        PathWalk<MapSource>(source, path, pathEnd, targets, sink)
            .find(whole.get(), path, nullptr, &target);
        return target;
    }
    const TextSource source(read);
    PathWalk<TextSource>(source, path, pathEnd, targets, sink)
        .find(TextMap{text, end, 0}, path, nullptr, &target);
    return target;
}

}  // namespace maptext

sp<TypedValue> FlattenableMap::valueAtPath(const String8& text, const char* path) {
    const char* const end = maptext::textEnd(text);
    return maptext::lookUpPath(text.c_str(), end, path, path + std::strlen(path),
                               maptext::ReadBound::kHeapBudget, maptext::PathTargets::kValues,
                               nullptr)
        .value;
}

}  // namespace android
