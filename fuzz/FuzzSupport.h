// Shared pieces of the libFuzzer harnesses: a quiet log, the reads' records,
// the failure report,
// and the rule that tells which texts the library wrote come back identical
// when it reads them again.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <android/log.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/ToolSeam.h"

namespace rivo_fuzz {

using android::FlattenableMap;
using android::List;
using android::sp;
using android::String8;
using android::TypedValue;

// What the reads of a harness did: a read that went over its heap budget
// (and stopped there) is not asked to read back (readsOverBudget()).
using android::maptext::RecordWatch;

// Drops every log line: refusals and parse errors are expected on fuzzed
// input, and writing them would slow the run down.
inline void quietLog() {
    static const bool installed = [] {
        __android_log_set_logger([](const __android_log_message*) {});
        return true;
    }();
    (void)installed;
}

// Reports a broken invariant with the two texts involved and aborts, so that
// libFuzzer saves the input.
[[noreturn]] inline void fail(const char* what, const String8& got, const String8& want) {
    std::fprintf(stderr,
                 "broken invariant: %s\n  got:  \"%s\" (%zu bytes)\n  want: \"%s\" (%zu bytes)\n",
                 what, got.c_str(), got.length(), want.c_str(), want.length());
    std::abort();
}

[[noreturn]] inline void fail(const char* what) { fail(what, String8(), String8()); }

inline void require(bool holds, const char* what) {
    if (!holds) fail(what);
}

inline bool startsWith(const String8& text, const String8& prefix) {
    return text.length() >= prefix.length() &&
           std::memcmp(text.c_str(), prefix.c_str(), prefix.length()) == 0;
}

inline bool holdsByte(const String8& text, char byte) {
    return std::memchr(text.c_str(), byte, text.length()) != nullptr;
}

// The value text without its last '@' and what follows it.
inline String8 beforeLastAt(const String8& text) {
    const char* const at =
        android::maptext::findLast(text.c_str(), text.c_str() + text.length(), '@');
    return at == nullptr ? text : String8(text.c_str(), static_cast<size_t>(at - text.c_str()));
}

// ---- Which written texts read back identically ---------------------------
//
// The reader cuts a map text into entries at ';', passing over what lies
// between a value's opening '[' and its matching ']', and cuts a map array
// into its maps at '\'. A text the library wrote is read back into the same
// text when every cut falls where the writer joined the pieces:
//
//  1. Every value text (at every level) is cut exactly: when it begins with
//     '[' the bracket scan closes inside it and no ';' follows that point;
//     otherwise it holds no ';' at all. A value whose brackets never close is
//     cut exactly only as the last entry of its map and without any ';'.
//     (A value that never closes its '[' takes in any later entry that holds a
//     ']': the reader cannot tell that apart from a real array.)
//  2. Every value text but the last of its map is at most
//     FlattenableMap::kMaxEntryLength bytes: a longer one stops the reader.
//     Reading can lengthen a text (an unknown type code becomes a string
//     value that keeps the code), and sorting can move a long last value.
//  3. Every element of a string array and every map text of a map array is at
//     most TypedValue::kMaxElementLength bytes and holds no separator of its
//     array: no ',' in a string element, no '\' in a map text. The last rule
//     leaves out a map that holds a map array of two or more maps, or a key or
//     string with a backslash, whenever that map is itself an element of a
//     map array: the format cannot cut those apart.
//  4. The element maps of every map array satisfy the same rules.
//  5. Reading the text stays within the read's heap budget (many small
//     objects, such as empty maps, may cost more than it allows). A
//     RecordWatch tells (readsOverBudget()); the rules above do not look at
//     it.
//
// Everything else (numbers, words, type codes, floats at six digits, empty
// arrays, maps cut at the nesting bound) is written in a form that reads
// back to itself.

inline bool cutExactly(const String8& value, bool lastOfMap) {
    const char* const begin = value.c_str();
    const char* const end = begin + value.length();
    const char* searchFrom = begin;
    if (begin != end && *begin == '[') {
        const char* const close = android::maptext::matchingBracket(begin, end);
        if (close == nullptr) {  // never closes
            return lastOfMap && std::memchr(begin, ';', value.length()) == nullptr;
        }
        searchFrom = close;
    }
    return std::memchr(searchFrom, ';', static_cast<size_t>(end - searchFrom)) == nullptr;
}

inline bool mapReadsBack(FlattenableMap& map);

// Rules 3 and 4 for one value.
inline bool elementsReadBack(const TypedValue& value) {
    if (value.mType == TypedValue::TYPE_STRING_ARRAY) {
        for (const String8& element : *value.mValue.stringList) {
            if (element.length() > TypedValue::kMaxElementLength || holdsByte(element, ','))
                return false;
        }
    } else if (value.mType == TypedValue::TYPE_MAP_ARRAY) {
        for (const sp<FlattenableMap>& element : *value.mValue.mapList) {
            const String8 text = element->flatten();
            if (text.length() > TypedValue::kMaxElementLength || holdsByte(text, '\\'))
                return false;
            if (!mapReadsBack(*element)) return false;
        }
    }
    return true;
}

inline bool mapReadsBack(FlattenableMap& map) {
    for (size_t i = 0; i < map.size(); ++i) {
        const bool last = i + 1 == map.size();
        const String8 text = map.valueAt(i)->flatten();
        if (!cutExactly(text, last)) return false;
        if (!last && text.length() > FlattenableMap::kMaxEntryLength) return false;
        if (map.keyAt(i).length() > FlattenableMap::kMaxEntryLength) return false;
        if (!elementsReadBack(*map.valueAt(i))) return false;
    }
    return true;
}

// A single value text stands alone, so only rules 3 and 4 apply.
inline bool valueReadsBack(const TypedValue& value) { return elementsReadBack(value); }

// An array holds its list, with no more elements than its announced count.
template <typename T>
void checkList(const List<T>* list, int32_t announced) {
    require(list != nullptr, "array value without its list");
    require(list->size() <= static_cast<size_t>(announced < 0 ? 0 : announced),
            "array holds more elements than it announced");
}

// The checks every value passes: toString is flatten cut before its last
// '@', and flatten ends in "@<type code>" of one of the ten codes.
inline void checkValue(const TypedValue& value) {
    using android::maptext::TypeId;
    const android::maptext::TypeInfo* const type = android::maptext::findType(value.mType);
    require(type != nullptr, "a parsed value has none of the ten type codes");
    const String8 text = value.flatten();
    const String8 code = String8::format("@%d", static_cast<int>(value.mType));
    require(
        text.length() >= code.length() && std::memcmp(text.c_str() + text.length() - code.length(),
                                                      code.c_str(), code.length()) == 0,
        "value text does not end in its type code");
    const String8 payload = value.toString();
    if (payload != beforeLastAt(text))
        fail("toString is not flatten before the last '@'", payload, text);
    switch (type->id) {
        case TypeId::kInt32:
        case TypeId::kInt64:
        case TypeId::kFloat:
        case TypeId::kBool: break;
        case TypeId::kString:
            require(value.mValue.stringValue != nullptr, "string value without its string");
            break;
        case TypeId::kInt32Array: checkList(value.mValue.int32List, value.mSize); break;
        case TypeId::kInt64Array: checkList(value.mValue.int64List, value.mSize); break;
        case TypeId::kUint64Array: checkList(value.mValue.uint64List, value.mSize); break;
        case TypeId::kStringArray: checkList(value.mValue.stringList, value.mSize); break;
        case TypeId::kMapArray: checkList(value.mValue.mapList, value.mSize); break;
    }
}

}  // namespace rivo_fuzz
