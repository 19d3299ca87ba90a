// TypedValue: a value of one of the ten types, and writing its value text.
// Reading a value text is the reader's (internal/Reader.h); the pieces of the
// text live in internal/: the type codes in TypeCodes.h, numbers in
// TextBuffer.h, arrays in ArrayPayload.h.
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
#include "FlattenableMap/internal/FormatTexts.h"
#include "FlattenableMap/internal/Outcome.h"
#include "FlattenableMap/internal/Reader.h"
#include "FlattenableMap/internal/TextBuffer.h"
#include "FlattenableMap/internal/TypeCodes.h"
#include "FlattenableMap/internal/Writer.h"

namespace android {

using maptext::TextBuffer;
using maptext::TypeId;

TypedValue::TypedValue() : mType(0), mSize(0) { mValue.int64Value = 0; }

TypedValue::TypedValue(const String8& text) : TypedValue() {
    const char* const end = maptext::textEnd(text);
    maptext::ReadState read(text.c_str(), end, maptext::kOverLengthOfElement);
    maptext::Reader::parse(*this, text.c_str(), end, 0, read);
    read.finish();
    maptext::finishRead(read.record);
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
        case TypeId::kString: break;  // not arrays: appendValueText writes them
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

namespace maptext {

// A null string or list pointer writes as an empty string or array, a null
// map in a map array as an empty map. A single value takes one reservation
// of room for its whole text.
void appendValueText(TextBuffer& out, const TypedValue& value, const char* key) {
    const TypeId type = writtenTypeOf(value);
    switch (type) {
        case TypeId::kInt32: appendSingleValueText<TypeId::kInt32>(out, value); return;
        case TypeId::kInt64: appendSingleValueText<TypeId::kInt64>(out, value); return;
        case TypeId::kFloat: appendSingleValueText<TypeId::kFloat>(out, value); return;
        case TypeId::kBool: appendSingleValueText<TypeId::kBool>(out, value); return;
        case TypeId::kString: appendSingleValueText<TypeId::kString>(out, value); return;
        case TypeId::kInt32Array:
        case TypeId::kInt64Array:
        case TypeId::kUint64Array:
        case TypeId::kStringArray:
        case TypeId::kMapArray:
            appendArrayText(out, value, type,
                            [key](TextBuffer& o, FlattenableMap& map, size_t index) {
                                appendElementText(o, map, index, key);
                            });
            return;
    }
}

}  // namespace maptext

String8 TypedValue::flatten() const {
    const maptext::OutermostWrite write(maptext::tFlattenNesting);
    TextBuffer out(32, TextBuffer::kForText);
    maptext::appendValueText(out, *this);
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

}  // namespace android
