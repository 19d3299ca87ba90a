// TypedValue: a value of one of the ten types, written to and read from its
// value text. The pieces of the text live in internal/: the type codes in
// TypeCodes.h, numbers in NumberRules.h, arrays in ArrayPayload.h.
#include <TypedValue.h>

#include <string.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include <FlattenableMap.h>
#include <android/log.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/ArrayPayload.h"
#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/EntryGathering.h"
#include "FlattenableMap/internal/FormatTexts.h"
#include "FlattenableMap/internal/NumberRules.h"
#include "FlattenableMap/internal/ReadObserver.h"
#include "FlattenableMap/internal/TextBuffer.h"
#include "FlattenableMap/internal/TypeCodes.h"

namespace android {

using maptext::TextBuffer;
using maptext::TypeId;

namespace {

// Cuts the payload [text, at) of a number array of type `kType` into
// `list`, each element read by `kRead` and charged as one list node; returns
// the announced count (see cutElements).
template <TypeId kType, auto kRead, typename T>
size_t readNumbers(List<T>* list, const char* text, const char* at, const char* end,
                   maptext::ReadObserver* observer, maptext::EntryList& read) {
    return maptext::cutElements(text, at, end, maptext::kSeparatorOf<kType>, observer, read,
                                [list, &read](const char* b, const char* e) {
                                    if (!read.charge(maptext::HeapCost::listNode<T>())) {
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
                       const char* end, maptext::ReadObserver* observer, maptext::EntryList& read) {
    if (read.mayLog()) maptext::logOutsideFormat(text, end);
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
// TypedValue::parse recurses through map arrays, and its frame then holds
// only what a map array needs.
__attribute__((noinline)) bool readPayload(TypedValue& value, TypeId type, int32_t code,
                                           const char* text, const char* at, const char* end,
                                           maptext::ReadObserver* observer,
                                           maptext::EntryList& read) {
    using maptext::cutElements;
    using maptext::HeapCost;
    if (observer != nullptr) {
        if (!maptext::typeOf(type).isArray()) {
            observer->payloadRead(code, text, at);
        } else if (!observer->arrayPayload(code, text, at)) {
            observer = nullptr;
        }
    }
    size_t announced = 0;
    switch (type) {
        case TypeId::kInt32: value.mValue.int32Value = maptext::readInt32(text, at); break;
        case TypeId::kInt64: value.mValue.int64Value = maptext::readInt64(text, at); break;
        case TypeId::kFloat: value.mValue.floatValue = maptext::readFloat(text, at); break;
        case TypeId::kBool:
            value.mValue.boolValue = at - text == 4 && std::memcmp(text, "true", 4) == 0;
            break;
        case TypeId::kString:
            if (!read.charge(HeapCost::stringValue(static_cast<size_t>(at - text)))) return false;
            value.mValue.stringValue = new String8(text, static_cast<size_t>(at - text));
            break;
        case TypeId::kInt32Array:
            if (!read.charge(HeapCost::list<int>())) return false;
            announced = readNumbers<TypeId::kInt32Array, maptext::readInt32>(
                value.mValue.int32List = new List<int>(), text, at, end, observer, read);
            break;
        case TypeId::kInt64Array:
            if (!read.charge(HeapCost::list<long long>())) return false;
            announced = readNumbers<TypeId::kInt64Array, maptext::readInt64>(
                value.mValue.int64List = new List<long long>(), text, at, end, observer, read);
            break;
        case TypeId::kUint64Array:
            if (!read.charge(HeapCost::list<unsigned long long>())) return false;
            announced = readNumbers<TypeId::kUint64Array, maptext::readUint64>(
                value.mValue.uint64List = new List<unsigned long long>(), text, at, end, observer,
                read);
            break;
        case TypeId::kStringArray: {
            if (!read.charge(HeapCost::list<String8>())) return false;
            List<String8>* const list = value.mValue.stringList = new List<String8>();
            announced = cutElements(
                text, at, end, maptext::kSeparatorOf<TypeId::kStringArray>, observer, read,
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
    value.mSize = maptext::sizeField(announced);
    return true;
}

// What the elements of `list` take as a read charges them: a node each, and
// what `elementCost` adds for one.
template <typename T, typename ElementCost>
size_t listCost(const List<T>* list, ElementCost elementCost) {
    using maptext::HeapCost;
    if (list == nullptr) return 0;
    size_t cost = HeapCost::list<T>();
    for (const T& element : *list) cost += HeapCost::listNode<T>() + elementCost(element);
    return cost;
}

}  // namespace

namespace maptext {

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

}  // namespace maptext

TypedValue::TypedValue() : mType(0), mSize(0) { mValue.int64Value = 0; }

TypedValue::TypedValue(const String8& text) : TypedValue() {
    const char* const end = maptext::textEnd(text);
    maptext::EntryList read(text.c_str(), end, maptext::kOverLengthOfElement);
    parse(text.c_str(), end, 0, read);
    read.finish();
}

sp<TypedValue> TypedValue::create(const String8& text) {
    return sp<TypedValue>(new TypedValue(text));
}

namespace {

// The map lists whose deletion waits for the release running on this thread
// (see releaseMapList); null while none runs.
thread_local std::vector<List<sp<FlattenableMap>>*>* tDeferredMapLists = nullptr;

}  // namespace

// This library's rule: releasing maps nested in map arrays does not recurse
// once per level, however the maps and values are shared. The first map list
// released on a thread is deleted here, and every map list released while
// that runs (by the maps it lets go, and theirs) waits in a work list until
// the one before is deleted. So each map is released whole: its own
// destructor, and a derived class's, runs before any of its values goes, and
// meets every nested map as it was.
void TypedValue::releaseMapList() {
    List<sp<FlattenableMap>>* const list = mValue.mapList;
    mValue.mapList = nullptr;
    if (tDeferredMapLists != nullptr) {
        tDeferredMapLists->push_back(list);
        return;
    }
    std::vector<List<sp<FlattenableMap>>*> deferred;
    tDeferredMapLists = &deferred;
    delete list;
    while (!deferred.empty()) {
        List<sp<FlattenableMap>>* const next = deferred.back();
        deferred.pop_back();
        delete next;
    }
    tDeferredMapLists = nullptr;
}

TypedValue::~TypedValue() {
    TypeId type;
    if (!maptext::findTypeId(mType, &type)) return;  // no payload of its own
    switch (type) {
        case TypeId::kInt32:
        case TypeId::kInt64:
        case TypeId::kFloat:
        case TypeId::kBool: break;
        case TypeId::kString: delete mValue.stringValue; break;
        case TypeId::kInt32Array: delete mValue.int32List; break;
        case TypeId::kInt64Array: delete mValue.int64List; break;
        case TypeId::kUint64Array: delete mValue.uint64List; break;
        case TypeId::kStringArray: delete mValue.stringList; break;
        case TypeId::kMapArray:
            if (mValue.mapList != nullptr) releaseMapList();
            break;
    }
}

namespace {

// The most bytes the text of a single value other than a string takes: its
// number, float or boolean, then '@' and the ten digits of its type code.
constexpr size_t kMaxSingleTextLength =
    std::max(maptext::kMaxIntegerTextLength, maptext::kMaxFloatTextLength) +
    sizeof(maptext::TypeCodeText::bytes);

// Writes '@' and the ten digits of the code of kId at `to`; returns the end.
template <TypeId kId>
char* writeTypeCode(char* to) {
    constexpr size_t kLength = sizeof(maptext::TypeCodeText::bytes);
    maptext::copyBytes(to, maptext::typeOf(kId).text.bytes, kLength);
    return to + kLength;
}

// Appends the text of the array `value` of type `type`; each map of a map
// array by `appendMap(out, map, index)`, which is not called for a null map.
// Out of line, so that the single values' path stays short.
template <typename AppendMap>
__attribute__((noinline)) void appendArrayText(TextBuffer& out, const TypedValue& value,
                                               TypeId type, AppendMap appendMap) {
    using maptext::appendElements;
    using maptext::appendInteger;
    using maptext::appendTypeCode;
    using maptext::kSeparatorOf;
    switch (type) {
        case TypeId::kInt32:
        case TypeId::kInt64:
        case TypeId::kFloat:
        case TypeId::kBool:
        case TypeId::kString: break;  // not arrays: TypedValue::appendText writes them
        case TypeId::kInt32Array:
            appendElements(out, value.mValue.int32List, kSeparatorOf<TypeId::kInt32Array>,
                           [](TextBuffer& o, int e) { appendInteger(o, e); });
            appendTypeCode<TypeId::kInt32Array>(out);
            break;
        case TypeId::kInt64Array:
            appendElements(out, value.mValue.int64List, kSeparatorOf<TypeId::kInt64Array>,
                           [](TextBuffer& o, long long e) { appendInteger(o, e); });
            appendTypeCode<TypeId::kInt64Array>(out);
            break;
        case TypeId::kUint64Array:
            // Written in the signed form: 2^63 and above read as negative.
            appendElements(out, value.mValue.uint64List, kSeparatorOf<TypeId::kUint64Array>,
                           [](TextBuffer& o, unsigned long long e) {
                               appendInteger(o, static_cast<long long>(e));
                           });
            appendTypeCode<TypeId::kUint64Array>(out);
            break;
        case TypeId::kStringArray:
            appendElements(out, value.mValue.stringList, kSeparatorOf<TypeId::kStringArray>,
                           [](TextBuffer& o, const String8& e) { maptext::appendCText(o, e); });
            appendTypeCode<TypeId::kStringArray>(out);
            break;
        case TypeId::kMapArray: {
            size_t index = 0;
            appendElements(out, value.mValue.mapList, kSeparatorOf<TypeId::kMapArray>,
                           [&index, &appendMap](TextBuffer& o, const sp<FlattenableMap>& map) {
                               if (map != nullptr) appendMap(o, *map, index);
                               ++index;
                           });
        }
            appendTypeCode<TypeId::kMapArray>(out);
            break;
    }
}

}  // namespace

// A null string or list pointer writes as an empty string or array, a null
// map in a map array as an empty map. A single value takes one reservation
// of room for its whole text.
void TypedValue::appendText(TextBuffer& out, const char* key) const {
    using maptext::writeInteger;
    TypeId type;
    if (!maptext::findTypeId(mType, &type))
        __android_log_assert(nullptr, maptext::kLogTag, "%s", maptext::kUnknownTypeMessage);
    switch (type) {
        case TypeId::kInt32: {
            char* const p = writeInteger(out.room(kMaxSingleTextLength), mValue.int32Value);
            out.commit(writeTypeCode<TypeId::kInt32>(p));
            return;
        }
        case TypeId::kInt64: {
            char* const p = writeInteger(out.room(kMaxSingleTextLength), mValue.int64Value);
            out.commit(writeTypeCode<TypeId::kInt64>(p));
            return;
        }
        case TypeId::kFloat: {
            char* const p =
                maptext::writeGeneralFloat(out.room(kMaxSingleTextLength), mValue.floatValue);
            out.commit(writeTypeCode<TypeId::kFloat>(p));
            return;
        }
        case TypeId::kBool: {
            char* p = out.room(kMaxSingleTextLength);
            if (mValue.boolValue) {
                std::memcpy(p, "true", 4);
                p += 4;
            } else {
                std::memcpy(p, "false", 5);
                p += 5;
            }
            out.commit(writeTypeCode<TypeId::kBool>(p));
            return;
        }
        case TypeId::kString: {
            const String8* const text = mValue.stringValue;
            const size_t length =
                text != nullptr ? static_cast<size_t>(maptext::textEnd(*text) - text->c_str()) : 0;
            char* const p = out.room(length + sizeof(maptext::TypeCodeText::bytes));
            if (length != 0) maptext::copyBytes(p, text->c_str(), length);
            out.commit(writeTypeCode<TypeId::kString>(p + length));
            return;
        }
        case TypeId::kInt32Array:
        case TypeId::kInt64Array:
        case TypeId::kUint64Array:
        case TypeId::kStringArray:
        case TypeId::kMapArray:
            appendArrayText(out, *this, type,
                            [key](TextBuffer& o, FlattenableMap& map, size_t index) {
                                map.appendElementText(o, index, key);
                            });
            return;
    }
}

String8 TypedValue::flatten() const {
    const maptext::OutermostWrite write(maptext::tFlattenNesting);
    TextBuffer out(32, TextBuffer::kForText);
    appendText(out);
    return out.takeText();
}

// The value text before its last '@', which flatten() always writes: the
// check below cannot fail.
String8 TypedValue::toString() const {
    const String8 text = flatten();
    const char* const s = text.c_str();
    const char* const e = std::strrchr(s, '@');
    MAPTEXT_CHECK_OR_FATAL(s != nullptr && e != nullptr, maptext::kValueTextWithoutAtMessage);
    return String8(s, static_cast<size_t>(e - s));
}

// Splits by strtok's rules with the delimiters ",": runs of commas are
// skipped, and the comma that ends an item becomes its terminator. Slot 0 is
// the storage itself, so it reads as any leading commas and the first item.
void TypedValue::splitStringArray(char** slots, unsigned int size) {
    MAPTEXT_CHECK_OR_FATAL(size > 0, maptext::kSplitSizeMessage);
    // This library's rule: a value that is not a string value has no string
    // to split, so every slot is null. The tokeniser is reentrant (strtok_r).
    if (mType != TYPE_STRING || mValue.stringValue == nullptr) {
        std::fill(slots, slots + size, nullptr);
        return;
    }
    // The bytes are the string's own before strtok_r writes its terminators:
    // a platform String8 shares its bytes with its copies until one changes.
    String8& text = *mValue.stringValue;
    const size_t length = text.length();
    char* const storage = text.lockBuffer(length);
    if (storage == nullptr) {
        std::fill(slots, slots + size, nullptr);
        return;
    }
    slots[0] = storage;
    char* position = nullptr;
    strtok_r(storage, ",", &position);
    for (unsigned int i = 1; i < size; ++i) slots[i] = strtok_r(nullptr, ",", &position);
    // The length stays as it was: the items after the first remain readable
    // through their slots while the value is unchanged.
    text.unlockBuffer(length);
}

// The payload ends at the last '@'; the type code after it follows the
// 32-bit integer rules.
bool TypedValue::parse(const char* text, const char* end, int depth, maptext::EntryList& entries) {
    const maptext::TypeCodeReading code = maptext::readTypeCode(text, end);
    TypeId type;
    if (!maptext::findTypeId(code.code, &type)) {
        if (!entries.charge(maptext::HeapCost::stringValue(static_cast<size_t>(end - text))))
            return false;
        readOutsideFormat(*this, code.code, text, code.at, end, entries.observer, entries);
        return true;
    }
    if (type != TypeId::kMapArray)
        return readPayload(*this, type, code.code, text, code.at, end, entries.observer, entries);
    if (!entries.charge(maptext::HeapCost::list<sp<FlattenableMap>>())) return false;
    // The maps are read with the observer only when it wants this array's
    // elements; it is back in place for the entries after this value.
    maptext::ReadObserver* const observer = entries.observer;
    if (observer != nullptr && !observer->arrayPayload(code.code, text, code.at))
        entries.observer = nullptr;
    List<sp<FlattenableMap>>* const list = mValue.mapList = new List<sp<FlattenableMap>>();
    const size_t announced = maptext::cutElements(
        text, code.at, end, maptext::kSeparatorOf<TypeId::kMapArray>, entries.observer, entries,
        [list, depth, &entries](const char* b, const char* e) {
            using maptext::HeapCost;
            // The map and its node in the list (its entries are charged as
            // they are read).
            if (!entries.charge(HeapCost::mapElement())) return false;
            sp<FlattenableMap> map = new FlattenableMap();
            map->unflattenAt(b, e, depth + 1, entries);
            list->push_back(std::move(map));
            return !entries.isOverBudget();
        });
    entries.observer = observer;
    mType = TYPE_MAP_ARRAY;
    mSize = maptext::sizeField(announced);
    return true;
}

}  // namespace android
