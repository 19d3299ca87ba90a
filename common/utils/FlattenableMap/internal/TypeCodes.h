// The ten type codes of value texts, in one table, and how a value text's
// type code is written and read.
//
// Every type code is written as '@' and its ten decimal digits; a reader
// takes the text after a value text's last '@' by the 32-bit integer rules
// (NumberRules.h). Adding a type: a row here, the code in TypedValue.h, the
// payload's writing in TypedValue::appendText and its reading in
// TypedValue.cpp's readPayload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <TypedValue.h>

#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/NumberRules.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// What the elements of an array type are; kNone for the five single types.
enum class ElementKind { kNone, kInt32, kInt64, kUint64, kString, kMap };

// "@" and the ten decimal digits of a type code.
struct TypeCodeText {
    char bytes[11];
};

constexpr TypeCodeText typeCodeText(int32_t code) {
    TypeCodeText text{};
    text.bytes[0] = '@';
    for (int i = 10; i > 0; --i, code /= 10) text.bytes[i] = static_cast<char>('0' + code % 10);
    return text;
}

struct TypeInfo {
    const char* name;     // the name tools show: "int32", ..., "map[]"
    int32_t code;         // TypedValue::TYPE_*
    char separator;       // between array elements; '\0' for a single type
    ElementKind element;  // kNone for a single type
    TypeCodeText text;    // "@" and the code's ten digits
    bool isArray() const { return element != ElementKind::kNone; }
};

inline constexpr TypeInfo kTypes[] = {
    {"int32", TypedValue::TYPE_INT32, '\0', ElementKind::kNone,
     typeCodeText(TypedValue::TYPE_INT32)},
    {"int64", TypedValue::TYPE_INT64, '\0', ElementKind::kNone,
     typeCodeText(TypedValue::TYPE_INT64)},
    {"float", TypedValue::TYPE_FLOAT, '\0', ElementKind::kNone,
     typeCodeText(TypedValue::TYPE_FLOAT)},
    {"bool", TypedValue::TYPE_BOOL, '\0', ElementKind::kNone, typeCodeText(TypedValue::TYPE_BOOL)},
    {"string", TypedValue::TYPE_STRING, '\0', ElementKind::kNone,
     typeCodeText(TypedValue::TYPE_STRING)},
    {"int32[]", TypedValue::TYPE_INT32_ARRAY, ',', ElementKind::kInt32,
     typeCodeText(TypedValue::TYPE_INT32_ARRAY)},
    {"int64[]", TypedValue::TYPE_INT64_ARRAY, ',', ElementKind::kInt64,
     typeCodeText(TypedValue::TYPE_INT64_ARRAY)},
    {"uint64[]", TypedValue::TYPE_UINT64_ARRAY, ',', ElementKind::kUint64,
     typeCodeText(TypedValue::TYPE_UINT64_ARRAY)},
    {"string[]", TypedValue::TYPE_STRING_ARRAY, ',', ElementKind::kString,
     typeCodeText(TypedValue::TYPE_STRING_ARRAY)},
    {"map[]", TypedValue::TYPE_MAP_ARRAY, '\\', ElementKind::kMap,
     typeCodeText(TypedValue::TYPE_MAP_ARRAY)},
};
inline constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// The index of `code` in kTypes, or kTypeCount for a code that is none of the ten.
constexpr size_t typeIndex(int32_t code) {
    size_t i = 0;
    while (i < kTypeCount && kTypes[i].code != code) ++i;
    return i;
}

// The row of `code`, or null for a code that is none of the ten.
constexpr const TypeInfo* findType(int32_t code) {
    return typeIndex(code) < kTypeCount ? &kTypes[typeIndex(code)] : nullptr;
}

// The row of `code`, which must be one of the ten.
constexpr const TypeInfo& typeOf(int32_t code) { return kTypes[typeIndex(code)]; }

// The element separator of the array type kCode, as a constant.
template <int32_t kCode>
inline constexpr char kSeparatorOf = kTypes[typeIndex(kCode)].separator;

// Appends "@" and the ten digits of kCode.
template <int32_t kCode, typename Buffer>
void appendTypeCode(Buffer& out) {
    constexpr size_t kIndex = typeIndex(kCode);
    static_assert(kIndex < kTypeCount, "one of the ten type codes");
    static_assert(kCode >= 1000000000, "every type code has ten digits");
    out.append(kTypes[kIndex].text.bytes, sizeof(TypeCodeText::bytes));
}

// When the value text [text, end) ends in the text of one of the ten codes,
// sets `*at` to that '@' (the last one, since none follows) and returns the
// code; else returns 0 and leaves `*at`.
inline int32_t readKnownTypeCode(const char* text, const char* end, const char** at) {
    constexpr size_t kLength = sizeof(TypeCodeText::bytes);
    if (static_cast<size_t>(end - text) < kLength) return 0;
    const char* const tail = end - kLength;
    // The 11 bytes compared as one 8-byte and one 4-byte word (overlapping).
    uint64_t head;
    uint32_t last;
    std::memcpy(&head, tail, sizeof head);
    std::memcpy(&last, tail + kLength - sizeof last, sizeof last);
    for (const TypeInfo& type : kTypes) {
        uint64_t knownHead;
        uint32_t knownLast;
        std::memcpy(&knownHead, type.text.bytes, sizeof knownHead);
        std::memcpy(&knownLast, type.text.bytes + kLength - sizeof knownLast, sizeof knownLast);
        if (head == knownHead && last == knownLast) {
            *at = tail;
            return type.code;
        }
    }
    return 0;
}

// The type code of a value text as a reader takes it.
struct TypeCodeReading {
    const char* at;  // the value text's last '@', or null when it has none
    int32_t code;    // the text after `at` by the 32-bit rules; 0 without '@'
    bool whole;      // that number takes up all of the text after `at`
};

// The type code of the value text [text, end).
inline TypeCodeReading readTypeCode(const char* text, const char* end) {
    TypeCodeReading reading{nullptr, 0, false};
    // The ending every written text has is recognised without reading a number.
    reading.code = readKnownTypeCode(text, end, &reading.at);
    if (reading.at != nullptr) {
        reading.whole = true;
        return reading;
    }
    reading.at = findLast(text, end, '@');
    if (reading.at == nullptr) return reading;
    const ScannedInteger number = scanInteger(reading.at + 1, end);
    reading.code = toSigned<int32_t>(number);
    reading.whole = reading.at + 1 != end && number.stop == end;
    return reading;
}

}  // namespace maptext
}  // namespace android
