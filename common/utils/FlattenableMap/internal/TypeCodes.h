// The ten type codes of value texts, in one table, and how a value text's
// type code is written and read.
//
// Every type code is written as '@' and its ten decimal digits; a reader
// takes the text after a value text's last '@' by the 32-bit integer rules
// (NumberRules.h). Every per-type choice, in the library and in its tool,
// fuzzers and benchmarks, reads this table or switches on TypeId without a
// default, so that a row added here and not handled somewhere fails the
// build (-Wswitch) there: docs/architecture.md lists the places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <TypedValue.h>

#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/NumberRules.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// The ten types, one per row of kTypes and in its order.
enum class TypeId : uint8_t {
    kInt32,
    kInt64,
    kFloat,
    kBool,
    kString,
    kInt32Array,
    kInt64Array,
    kUint64Array,
    kStringArray,
    kMapArray,
};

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
    TypeId id;
    const char* name;   // the name tools show: "int32", ..., "map[]"
    int32_t code;       // TypedValue::TYPE_*
    char separator;     // between array elements; '\0' for a single type
    TypeCodeText text;  // "@" and the code's ten digits
    constexpr bool isArray() const { return separator != '\0'; }
};

inline constexpr TypeInfo kTypes[] = {
    {TypeId::kInt32, "int32", TypedValue::TYPE_INT32, '\0', typeCodeText(TypedValue::TYPE_INT32)},
    {TypeId::kInt64, "int64", TypedValue::TYPE_INT64, '\0', typeCodeText(TypedValue::TYPE_INT64)},
    {TypeId::kFloat, "float", TypedValue::TYPE_FLOAT, '\0', typeCodeText(TypedValue::TYPE_FLOAT)},
    {TypeId::kBool, "bool", TypedValue::TYPE_BOOL, '\0', typeCodeText(TypedValue::TYPE_BOOL)},
    {TypeId::kString, "string", TypedValue::TYPE_STRING, '\0',
     typeCodeText(TypedValue::TYPE_STRING)},
    {TypeId::kInt32Array, "int32[]", TypedValue::TYPE_INT32_ARRAY, ',',
     typeCodeText(TypedValue::TYPE_INT32_ARRAY)},
    {TypeId::kInt64Array, "int64[]", TypedValue::TYPE_INT64_ARRAY, ',',
     typeCodeText(TypedValue::TYPE_INT64_ARRAY)},
    {TypeId::kUint64Array, "uint64[]", TypedValue::TYPE_UINT64_ARRAY, ',',
     typeCodeText(TypedValue::TYPE_UINT64_ARRAY)},
    {TypeId::kStringArray, "string[]", TypedValue::TYPE_STRING_ARRAY, ',',
     typeCodeText(TypedValue::TYPE_STRING_ARRAY)},
    {TypeId::kMapArray, "map[]", TypedValue::TYPE_MAP_ARRAY, '\\',
     typeCodeText(TypedValue::TYPE_MAP_ARRAY)},
};
inline constexpr size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];

// The row of `id`.
constexpr const TypeInfo& typeOf(TypeId id) { return kTypes[static_cast<size_t>(id)]; }

constexpr bool rowsFollowTypeId() {
    for (size_t i = 0; i < kTypeCount; ++i) {
        if (kTypes[i].id != static_cast<TypeId>(i)) return false;
    }
    return true;
}
static_assert(rowsFollowTypeId(), "kTypes holds one row per TypeId, in its order");

// Sets `*id` to the type of `code` and returns true, or returns false for a
// code that is none of the ten. A switch on the code, so that the hot paths
// that go from a value's code to its type pay what a switch on the code
// costs; the static_assert below holds it to the table.
constexpr bool findTypeId(int32_t code, TypeId* id) {
    switch (code) {
        case TypedValue::TYPE_INT32: *id = TypeId::kInt32; return true;
        case TypedValue::TYPE_INT64: *id = TypeId::kInt64; return true;
        case TypedValue::TYPE_FLOAT: *id = TypeId::kFloat; return true;
        case TypedValue::TYPE_BOOL: *id = TypeId::kBool; return true;
        case TypedValue::TYPE_STRING: *id = TypeId::kString; return true;
        case TypedValue::TYPE_INT32_ARRAY: *id = TypeId::kInt32Array; return true;
        case TypedValue::TYPE_INT64_ARRAY: *id = TypeId::kInt64Array; return true;
        case TypedValue::TYPE_UINT64_ARRAY: *id = TypeId::kUint64Array; return true;
        case TypedValue::TYPE_STRING_ARRAY: *id = TypeId::kStringArray; return true;
        case TypedValue::TYPE_MAP_ARRAY: *id = TypeId::kMapArray; return true;
        default: return false;
    }
}

constexpr bool everyCodeFindsItsRow() {
    for (const TypeInfo& type : kTypes) {
        TypeId id{};
        if (!findTypeId(type.code, &id) || id != type.id) return false;
    }
    return true;
}
static_assert(everyCodeFindsItsRow(), "findTypeId names every row of kTypes");

// The row of `code`, or null for a code that is none of the ten.
constexpr const TypeInfo* findType(int32_t code) {
    TypeId id{};
    return findTypeId(code, &id) ? &typeOf(id) : nullptr;
}

// The row of `code`, which must be one of the ten.
constexpr const TypeInfo& typeOf(int32_t code) { return *findType(code); }

// The element separator of the array type kId, as a constant.
template <TypeId kId>
inline constexpr char kSeparatorOf = typeOf(kId).separator;

// Appends "@" and the ten digits of the code of kId.
template <TypeId kId, typename Buffer>
void appendTypeCode(Buffer& out) {
    static_assert(typeOf(kId).code >= 1000000000, "every type code has ten digits");
    out.append(typeOf(kId).text.bytes, sizeof(TypeCodeText::bytes));
}

// Writes "@" and the ten digits of the code of kId at `to`, which has room
// for them, and returns their end.
template <TypeId kId>
char* writeTypeCode(char* to) {
    static_assert(typeOf(kId).code >= 1000000000, "every type code has ten digits");
    std::memcpy(to, typeOf(kId).text.bytes, sizeof(TypeCodeText::bytes));
    return to + sizeof(TypeCodeText::bytes);
}

// The last four bytes of a code's text (its last four digits) as one
// number, whatever the host's byte order: they tell the ten codes apart.
constexpr uint32_t codeTail(const char* bytes) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
}

// A slot of 16 for each code's tail, one per code: the tail times
// kCodeTailFactor, its top four bits.
constexpr size_t codeSlot(uint32_t tail, uint32_t factor) {
    return static_cast<size_t>(static_cast<uint32_t>(tail * factor) >> 28);
}
constexpr bool slotsDiffer(uint32_t factor) {
    for (size_t i = 0; i < kTypeCount; ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (codeSlot(codeTail(kTypes[i].text.bytes + 7), factor) ==
                codeSlot(codeTail(kTypes[j].text.bytes + 7), factor))
                return false;
        }
    }
    return true;
}
constexpr uint32_t findCodeTailFactor() {
    uint32_t factor = 1;
    while (!slotsDiffer(factor)) factor += 2;
    return factor;
}
inline constexpr uint32_t kCodeTailFactor = findCodeTailFactor();

// For each slot, 1 plus the row of kTypes whose code's tail takes it; 0 for
// a slot no code takes.
struct CodeSlots {
    uint8_t rowPlusOne[16];
};
constexpr CodeSlots makeCodeSlots() {
    CodeSlots slots{};
    for (size_t i = 0; i < kTypeCount; ++i) {
        slots.rowPlusOne[codeSlot(codeTail(kTypes[i].text.bytes + 7), kCodeTailFactor)] =
            static_cast<uint8_t>(i + 1);
    }
    return slots;
}
static_assert(kTypeCount <= 16, "each code has a slot of its own");
inline constexpr CodeSlots kCodeSlots = makeCodeSlots();

// The row of kTypes whose code's text ends the value text [text, end), or
// null when it ends in none of the ten. The text's last four bytes pick the
// one row it can be, whose text is then compared whole.
inline const TypeInfo* findKnownTypeCode(const char* text, const char* end) {
    constexpr size_t kLength = sizeof(TypeCodeText::bytes);
    if (static_cast<size_t>(end - text) < kLength) return nullptr;
    const char* const tail = end - kLength;
    uint32_t lastFour;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // codeTail() is the four bytes as a little-endian host loads them.
    std::memcpy(&lastFour, end - 4, sizeof lastFour);
#else
    lastFour = codeTail(end - 4);
#endif
    const unsigned row = kCodeSlots.rowPlusOne[codeSlot(lastFour, kCodeTailFactor)];
    if (row == 0) return nullptr;
    const TypeInfo& type = kTypes[row - 1];
    // The 11 bytes compared as one 8-byte and one 4-byte word (overlapping).
    uint64_t head;
    uint32_t last;
    uint64_t knownHead;
    uint32_t knownLast;
    std::memcpy(&head, tail, sizeof head);
    std::memcpy(&last, tail + kLength - sizeof last, sizeof last);
    std::memcpy(&knownHead, type.text.bytes, sizeof knownHead);
    std::memcpy(&knownLast, type.text.bytes + kLength - sizeof knownLast, sizeof knownLast);
    if (head != knownHead || last != knownLast) return nullptr;
    return &type;
}

// When the value text [text, end) ends in the text of one of the ten codes,
// sets `*at` to that '@' (the last one, since none follows) and returns the
// code; else returns 0 and leaves `*at`.
inline int32_t readKnownTypeCode(const char* text, const char* end, const char** at) {
    const TypeInfo* const type = findKnownTypeCode(text, end);
    if (type == nullptr) return 0;
    *at = end - sizeof(TypeCodeText::bytes);
    return type->code;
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

// readTypeCode() of [text, end) into `*reading`, and the type of its code:
// sets `*id` and returns true when the code is one of the ten, returns false
// (`*id` left) when it is none. A text ending in the text of one of the ten
// codes, as every written text does, needs no further lookup.
inline bool readTypeCodeAndId(const char* text, const char* end, TypeCodeReading* reading,
                              TypeId* id) {
    const TypeInfo* const known = findKnownTypeCode(text, end);
    if (known != nullptr) {
        *reading = TypeCodeReading{end - sizeof(TypeCodeText::bytes), known->code, true};
        *id = known->id;
        return true;
    }
    *reading = readTypeCode(text, end);
    return findTypeId(reading->code, id);
}

}  // namespace maptext
}  // namespace android
