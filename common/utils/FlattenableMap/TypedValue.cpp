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

namespace maptext {

// A null string or list pointer writes as an empty string or array, a null
// map in a map array as an empty map.
void appendValueText(TextBuffer& out, const TypedValue& value, const char* key) {
    TypeId type;
    if (!findTypeId(value.mType, &type))
        __android_log_assert(nullptr, kLogTag, "%s", kUnknownTypeMessage);
    switch (type) {
        case TypeId::kInt32:
            appendInteger(out, value.mValue.int32Value);
            appendTypeCode<TypeId::kInt32>(out);
            break;
        case TypeId::kInt64:
            appendInteger(out, value.mValue.int64Value);
            appendTypeCode<TypeId::kInt64>(out);
            break;
        case TypeId::kFloat:
            appendFloat(out, value.mValue.floatValue);
            appendTypeCode<TypeId::kFloat>(out);
            break;
        case TypeId::kBool:
            if (value.mValue.boolValue) {
                out.append("true", 4);
            } else {
                out.append("false", 5);
            }
            appendTypeCode<TypeId::kBool>(out);
            break;
        case TypeId::kString:
            if (value.mValue.stringValue != nullptr) appendCText(out, *value.mValue.stringValue);
            appendTypeCode<TypeId::kString>(out);
            break;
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
                           [](TextBuffer& o, const String8& e) { appendCText(o, e); });
            appendTypeCode<TypeId::kStringArray>(out);
            break;
        case TypeId::kMapArray: {
            size_t index = 0;
            appendElements(out, value.mValue.mapList, kSeparatorOf<TypeId::kMapArray>,
                           [&index, key](TextBuffer& o, const sp<FlattenableMap>& map) {
                               if (map != nullptr) appendElementText(o, *map, index, key);
                               ++index;
                           });
        }
            appendTypeCode<TypeId::kMapArray>(out);
            break;
    }
}

}  // namespace maptext

String8 TypedValue::flatten() const {
    const maptext::OutermostWrite write(maptext::tFlattenNesting);
    TextBuffer out(32);
    maptext::appendValueText(out, *this);
    return out.toString8();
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
