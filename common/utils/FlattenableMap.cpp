// TypedValue and FlattenableMap: typed values, the map, and their texts.
//
// Texts are read with explicit bounds (pointer and end, never a terminator
// of a substring) and written by appending to one growing buffer. The maps of
// a map array are read through FlattenableMap::unflattenAt, which carries the
// nesting depth, and written through their virtual flatten().
#include <FlattenableMap.h>
#include <TypedValue.h>

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <android/log.h>
#include <media/stagefright/foundation/AString.h>
#include <utils/KeyedVector.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#define LOG_TAG "FlattenableMap"

// End the process through the platform's fatal log assertion; the message is
// "<file>:<line> <text>", the location being the line of the call.
#define FATAL_HERE(text) __android_log_assert(nullptr, LOG_TAG, "%s:%d %s", __FILE__, __LINE__, text)
#define CHECK(cond)                                                                        \
    ((cond) ? (void)0                                                                      \
            : __android_log_assert(#cond, LOG_TAG, "%s:%d CHECK(%s) failed.", __FILE__, \
                                   __LINE__, #cond))

namespace android {
namespace {

using Payload = decltype(TypedValue::mValue);
// The buffer texts are written into before they become one String8.
using Text = std::string;

// ---- Scanning and logging -------------------------------------------------

// The first `byte` in [begin, end), or null.
const char* findFirst(const char* begin, const char* end, char byte) {
    return static_cast<const char*>(std::memchr(begin, byte, static_cast<size_t>(end - begin)));
}

// The last `byte` in [begin, end), or null.
const char* findLast(const char* begin, const char* end, char byte) {
    for (const char* p = end; p != begin;) {
        if (*--p == byte) return p;
    }
    return nullptr;
}

// The end of `text` read as a terminated text: its first zero byte.
const char* textEnd(const String8& text) {
    const char* const end = text.c_str() + text.length();
    const char* const zero = findFirst(text.c_str(), end, '\0');
    return zero != nullptr ? zero : end;
}

// The text [begin, end) as a terminated text for a log line. The platform log
// keeps about 4 KiB of a message, so longer texts are cut here first; the line
// that reaches the log is the same.
String8 logText(const char* begin, const char* end) {
    constexpr size_t kLogTextLimit = 4096;
    return String8(begin, std::min(static_cast<size_t>(end - begin), kLogTextLimit));
}

// ---- The integer rules ----------------------------------------------------
//
// Integers are read as the C library's strtol family reads them with base 0:
// white space (C locale) is skipped, an optional sign follows, then the
// digits, hexadecimal after "0x" or "0X" and a hexadecimal digit, octal after
// a leading 0, decimal otherwise, up to the first byte that is not a digit of
// the base. No digits read as 0. Each rule saturates at the limits of its own
// type, whatever the width of `long` on the host.

struct ScannedInteger {
    uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;  // the digits do not fit in 64 bits
};

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of `c` as a digit of base 36 at most; 36 for any other byte.
unsigned digitValue(char c) {
    if (isDigit(c)) return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a') + 10;
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A') + 10;
    return 36;
}

ScannedInteger scanInteger(const char* p, const char* end) {
    ScannedInteger result;
    while (p != end && isSpace(*p)) ++p;
    if (p != end && (*p == '+' || *p == '-')) {
        result.negative = *p == '-';
        ++p;
    }
    unsigned base = 10;
    if (p != end && *p == '0') {
        base = 8;
        if (end - p > 2 && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) {
            base = 16;
            p += 2;
        }
    }
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    for (; p != end; ++p) {
        const unsigned digit = digitValue(*p);
        if (digit >= base) break;
        if (result.magnitude > (kMax - digit) / base) {
            result.overflow = true;
        } else {
            result.magnitude = result.magnitude * base + digit;
        }
    }
    return result;
}

// The signed rules (strtol with a 32-bit long, strtoll): out of range
// saturates at the limits of `Signed`.
template <typename Signed>
Signed toSigned(const ScannedInteger& n) {
    using Limits = std::numeric_limits<Signed>;
    const uint64_t maxMagnitude = static_cast<uint64_t>(Limits::max());
    if (!n.negative) {
        return n.overflow || n.magnitude > maxMagnitude ? Limits::max() : static_cast<Signed>(n.magnitude);
    }
    if (n.overflow || n.magnitude > maxMagnitude + 1) return Limits::min();
    if (n.magnitude == 0) return 0;
    return static_cast<Signed>(-static_cast<Signed>(n.magnitude - 1) - 1);
}

// The unsigned 64-bit rule (strtoull): a minus sign negates modulo 2^64, and
// digits beyond the range saturate at the largest value.
uint64_t toUnsigned64(const ScannedInteger& n) {
    if (n.overflow) return std::numeric_limits<uint64_t>::max();
    return n.negative ? 0 - n.magnitude : n.magnitude;
}

int32_t readInt32(const char* p, const char* end) { return toSigned<int32_t>(scanInteger(p, end)); }
int64_t readInt64(const char* p, const char* end) { return toSigned<int64_t>(scanInteger(p, end)); }
uint64_t readUint64(const char* p, const char* end) { return toUnsigned64(scanInteger(p, end)); }

// ---- Floats ---------------------------------------------------------------

// [p, end) by strtof in the C locale, through a terminated copy.
float readFloatByStrtof(const char* p, const char* end) {
    const size_t length = static_cast<size_t>(end - p);
    char small[64];
    std::string large;
    char* copy = small;
    if (length < sizeof small) {
        std::memcpy(small, p, length);
        small[length] = '\0';
    } else {
        large.assign(p, length);
        copy = &large[0];
    }
    const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0)) return strtof(copy, nullptr);
    const float value = strtof_l(copy, nullptr, cLocale);
    freelocale(cLocale);
    return value;
}

// [p, end) as strtof reads it in the C locale: white space, a sign, decimal
// or hexadecimal forms, the infinity and NaN words; 0 without a number.
float readFloat(const char* p, const char* end) {
    // Plain decimal numbers in range, by far the most common, read the same
    // through from_chars without a copy.
    const char* const digits = p != end && *p == '-' ? p + 1 : p;
    const bool hexPrefix = end - digits > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (digits != end && (isDigit(*digits) || *digits == '.') && !hexPrefix) {
        float value;
        if (std::from_chars(p, end, value).ec == std::errc()) return value;
    }
    return readFloatByStrtof(p, end);
}

// ---- Writing --------------------------------------------------------------

template <typename Integer>
void appendInteger(Text& out, Integer value) {
    char digits[24];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// As printf's "%g" writes the float widened to double.
void appendFloat(Text& out, float value) {
    char digits[32];
    const std::to_chars_result result = std::to_chars(
        digits, digits + sizeof digits, static_cast<double>(value), std::chars_format::general, 6);
    out.append(digits, result.ptr);
}

// The bytes of `text` up to its first zero byte, as "%s" writes them.
void appendCText(Text& out, const String8& text) {
    out.append(text.c_str(), textEnd(text));
}

// "[e1<separator>e2...]"; a null list writes as "[]".
template <typename Element, typename AppendElement>
void appendElements(Text& out, const List<Element>* list, char separator, AppendElement appendElement) {
    out.push_back('[');
    if (list != nullptr) {
        bool first = true;
        for (const Element& element : *list) {
            if (!first) out.push_back(separator);
            first = false;
            appendElement(out, element);
        }
    }
    out.push_back(']');
}

// ---- Arrays ---------------------------------------------------------------
//
// An array payload is "[e1<s>e2<s>...]" with the separator s of its type; its
// first and last bytes are taken to be the brackets and are not examined. It
// announces 1 plus the number of separators between them (0 for a payload of
// two bytes or fewer). Each element ends at the next separator or, when none
// is left, at the last ']', so the last element runs to the closing bracket
// whatever it holds. `valueEnd` is the end of the whole value text, which the
// error line shows from the element on. Returns the announced count.
template <typename AddElement>
size_t cutElements(const char* payload, const char* payloadEnd, const char* valueEnd, char separator,
                   AddElement addElement) {
    if (payloadEnd - payload <= 2) return 0;
    const size_t announced = 1 + static_cast<size_t>(std::count(payload + 1, payloadEnd - 1, separator));
    const char* cursor = payload + 1;
    for (size_t i = 0; i < announced; ++i) {
        const char* elementEnd = findFirst(cursor, payloadEnd, separator);
        if (elementEnd == nullptr) elementEnd = findLast(cursor, payloadEnd, ']');
        const size_t length = static_cast<size_t>((elementEnd != nullptr ? elementEnd : payloadEnd) - cursor);
        if (elementEnd == nullptr || length > TypedValue::kMaxElementLength) {
            __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, "TypedValue unflatten over arena_maxclass %s %zu",
                                logText(cursor, valueEnd).c_str(), length);
            break;
        }
        addElement(cursor, elementEnd);
        cursor = elementEnd + 1;
    }
    return announced;
}

// A count for mSize.
int32_t sizeField(size_t count) {
    constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::min(count, kMax));
}

}  // namespace

// ---- TypedValue -----------------------------------------------------------

TypedValue::TypedValue() : mType(0), mSize(0) { mValue.int64Value = 0; }

TypedValue::TypedValue(const String8& text) : TypedValue() { parse(text.c_str(), textEnd(text), 0); }

TypedValue::~TypedValue() {
    switch (mType) {
        case TYPE_STRING: delete mValue.stringValue; break;
        case TYPE_INT32_ARRAY: delete mValue.int32List; break;
        case TYPE_INT64_ARRAY: delete mValue.int64List; break;
        case TYPE_UINT64_ARRAY: delete mValue.uint64List; break;
        case TYPE_STRING_ARRAY: delete mValue.stringList; break;
        case TYPE_MAP_ARRAY: delete mValue.mapList; break;
        default: break;
    }
}

sp<TypedValue> TypedValue::create(const String8& text) { return sp<TypedValue>(new TypedValue(text)); }

// The value text, appended to `out`. A null string or list pointer writes
// as an empty string or array, a null map in a map array as an empty map.
void TypedValue::appendText(std::string& out) const {
    const Payload& payload = mValue;
    switch (mType) {
        case TYPE_INT32: appendInteger(out, payload.int32Value); break;
        case TYPE_INT64: appendInteger(out, payload.int64Value); break;
        case TYPE_FLOAT: appendFloat(out, payload.floatValue); break;
        case TYPE_BOOL: out.append(payload.boolValue ? "true" : "false"); break;
        case TYPE_STRING:
            if (payload.stringValue != nullptr) appendCText(out, *payload.stringValue);
            break;
        case TYPE_INT32_ARRAY:
            appendElements(out, payload.int32List, ',', [](Text& o, int e) { appendInteger(o, e); });
            break;
        case TYPE_INT64_ARRAY:
            appendElements(out, payload.int64List, ',', [](Text& o, long long e) { appendInteger(o, e); });
            break;
        case TYPE_UINT64_ARRAY:
            // Written in the signed form: 2^63 and above read as negative.
            appendElements(out, payload.uint64List, ',',
                           [](Text& o, unsigned long long e) { appendInteger(o, static_cast<long long>(e)); });
            break;
        case TYPE_STRING_ARRAY:
            appendElements(out, payload.stringList, ',', [](Text& o, const String8& e) { appendCText(o, e); });
            break;
        case TYPE_MAP_ARRAY:
            appendElements(out, payload.mapList, '\\', [](Text& o, const sp<FlattenableMap>& map) {
                if (map != nullptr) appendCText(o, map->flatten());
            });
            break;
        default:
            FATAL_HERE("Should not be here. ");
    }
    out.push_back('@');
    appendInteger(out, mType);
}

String8 TypedValue::flatten() const {
    Text out;
    appendText(out);
    return String8(out.data(), out.size());
}

String8 TypedValue::toString() const {
    const String8 text = flatten();
    const char* const s = text.c_str();
    const char* const e = std::strrchr(s, '@');
    CHECK(s != nullptr && e != nullptr);
    return String8(s, static_cast<size_t>(e - s));
}

// Splits by strtok's rules with the delimiters ",": runs of commas are
// skipped, and the comma that ends an item becomes its terminator. Slot 0 is
// the storage itself, so it reads as any leading commas and the first item.
void TypedValue::splitStringArray(char** slots, unsigned int size) {
    CHECK(size > 0);
    // This library's rule: a value that is not a string value has no string
    // to split, so every slot is null. The tokeniser is reentrant (strtok_r).
    if (mType != TYPE_STRING || mValue.stringValue == nullptr) {
        std::fill(slots, slots + size, nullptr);
        return;
    }
    char* const storage = const_cast<char*>(mValue.stringValue->c_str());
    slots[0] = storage;
    char* position = nullptr;
    strtok_r(storage, ",", &position);
    for (unsigned int i = 1; i < size; ++i) slots[i] = strtok_r(nullptr, ",", &position);
}

void TypedValue::parse(const char* text, const char* end, int depth) {
    // The payload ends at the last '@'; the type code after it follows the
    // 32-bit integer rules.
    const char* const at = findLast(text, end, '@');
    const int32_t type = at != nullptr ? readInt32(at + 1, end) : 0;
    size_t announced = 0;
    switch (type) {
        case TYPE_INT32: mValue.int32Value = readInt32(text, at); break;
        case TYPE_INT64: mValue.int64Value = readInt64(text, at); break;
        case TYPE_FLOAT: mValue.floatValue = readFloat(text, at); break;
        case TYPE_BOOL: mValue.boolValue = at - text == 4 && std::memcmp(text, "true", 4) == 0; break;
        case TYPE_STRING: mValue.stringValue = new String8(text, static_cast<size_t>(at - text)); break;
        case TYPE_INT32_ARRAY: {
            List<int>* const list = mValue.int32List = new List<int>();
            announced = cutElements(text, at, end, ',',
                                    [list](const char* b, const char* e) { list->push_back(readInt32(b, e)); });
            break;
        }
        case TYPE_INT64_ARRAY: {
            List<long long>* const list = mValue.int64List = new List<long long>();
            announced = cutElements(text, at, end, ',',
                                    [list](const char* b, const char* e) { list->push_back(readInt64(b, e)); });
            break;
        }
        case TYPE_UINT64_ARRAY: {
            List<unsigned long long>* const list = mValue.uint64List = new List<unsigned long long>();
            announced = cutElements(text, at, end, ',',
                                    [list](const char* b, const char* e) { list->push_back(readUint64(b, e)); });
            break;
        }
        case TYPE_STRING_ARRAY: {
            List<String8>* const list = mValue.stringList = new List<String8>();
            announced = cutElements(text, at, end, ',', [list](const char* b, const char* e) {
                list->push_back(String8(b, static_cast<size_t>(e - b)));
            });
            break;
        }
        case TYPE_MAP_ARRAY: {
            List<sp<FlattenableMap>>* const list = mValue.mapList = new List<sp<FlattenableMap>>();
            announced = cutElements(text, at, end, '\\', [list, depth](const char* b, const char* e) {
                sp<FlattenableMap> map = new FlattenableMap();
                map->unflattenAt(b, e, depth + 1);
                list->push_back(std::move(map));
            });
            break;
        }
        default:
            // This library's rule for text outside the format (no '@', or a
            // type code that is none of the ten): the whole text is kept as a
            // string value, so nothing of it is lost.
            __android_log_print(ANDROID_LOG_WARN, LOG_TAG,
                                "TypedValue \"%s\" is outside the value text format, kept as a string",
                                logText(text, end).c_str());
            mType = TYPE_STRING;
            mValue.stringValue = new String8(text, static_cast<size_t>(end - text));
            return;
    }
    mType = type;
    mSize = sizeField(announced);
}

// ---- FlattenableMap -------------------------------------------------------

namespace {

using Entries = KeyedVector<String8, sp<TypedValue>>;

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

const String8& asElement(const String8& text) { return text; }
String8 asElement(const AString& text) { return String8(text.c_str(), text.size()); }
template <typename T>
T asElement(T value) { return value; }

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
    value->mSize = sizeField(count);
    return value;
}

// An entry gathered by unflatten: the key's bytes in the text, and the value.
struct ParsedEntry {
    const char* key;
    size_t keyLength;
    sp<TypedValue> value;
};

// Unsigned byte order of the keys, a key that begins another first.
int compareKeys(const ParsedEntry& a, const ParsedEntry& b) {
    const int order = std::memcmp(a.key, b.key, std::min(a.keyLength, b.keyLength));
    if (order != 0) return order;
    return a.keyLength < b.keyLength ? -1 : (a.keyLength > b.keyLength ? 1 : 0);
}

// Where the search for the ';' that ends a value starts: at the ']' that
// matches a leading '[', so that an array keeps its inner ';' and '='.
// This library's rule for a '[' that never closes: the search starts at the
// value's first byte, as for a value without brackets, so that the entry does
// not swallow the entries after it.
const char* valueEndSearchStart(const char* value, const char* end) {
    if (value == end || *value != '[') return value;
    size_t depth = 1;
    for (const char* p = value + 1; p != end; ++p) {
        if (*p == '[') {
            ++depth;
        } else if (*p == ']' && --depth == 0) {
            return p;
        }
    }
    return value;
}

}  // namespace

FlattenableMap::FlattenableMap() : mNullValue(nullptr) {}

FlattenableMap::~FlattenableMap() = default;

void FlattenableMap::set(const char* key, const sp<TypedValue>& value) {
    if (std::strpbrk(key, "=;@") != nullptr) {
        __android_log_print(ANDROID_LOG_WARN, LOG_TAG, "Key \"%s\"contains invalid character (= or ; or @)", key);
        return;
    }
    // This library's rule: a null value, or a string value without its
    // string, is refused, so that the map never holds a value that flatten()
    // cannot write.
    if (value == nullptr || (value->mType == TypedValue::TYPE_STRING && value->mValue.stringValue == nullptr)) {
        __android_log_print(ANDROID_LOG_WARN, LOG_TAG,
                            "Value for key \"%s\" is null or a string value without its string", key);
        return;
    }
    if (value->mType == TypedValue::TYPE_STRING && std::strpbrk(value->mValue.stringValue->c_str(), "=;") != nullptr) {
        __android_log_print(ANDROID_LOG_WARN, LOG_TAG, "Value \"%s\"contains invalid character (= or ;)",
                            value->mValue.stringValue->c_str());
        return;
    }
    // The pair is complete before an old entry goes, so `value` may refer to
    // the entry it replaces.
    String8 storedKey(key);
    sp<TypedValue> storedValue(value);
    mMap.add(std::move(storedKey), std::move(storedValue));
}

void FlattenableMap::set(const char* key, const char* value) {
    const sp<TypedValue> typed = newValue(TypedValue::TYPE_STRING, 4);
    typed->mValue.stringValue = new String8(value);
    set(key, typed);
}

void FlattenableMap::set(const char* key, const String8& value) {
    const sp<TypedValue> typed = newValue(TypedValue::TYPE_STRING, sizeField(value.length()));
    typed->mValue.stringValue = new String8(value);
    set(key, typed);
}

void FlattenableMap::set(const char* key, bool value) {
    const sp<TypedValue> typed = newValue(TypedValue::TYPE_BOOL, 1);
    typed->mValue.boolValue = value;
    set(key, typed);
}

void FlattenableMap::set(const char* key, int value) {
    const sp<TypedValue> typed = newValue(TypedValue::TYPE_INT32, 4);
    typed->mValue.int32Value = value;
    set(key, typed);
}

void FlattenableMap::set(const char* key, long long value) {
    const sp<TypedValue> typed = newValue(TypedValue::TYPE_INT64, 8);
    typed->mValue.int64Value = value;
    set(key, typed);
}

void FlattenableMap::set(const char* key, float value) {
    const sp<TypedValue> typed = newValue(TypedValue::TYPE_FLOAT, 4);
    typed->mValue.floatValue = value;
    set(key, typed);
}

// The list forms store nothing, and log nothing, for an empty list.
void FlattenableMap::set(const char* key, List<int>& values) {
    if (sp<TypedValue> typed = arrayValue(TypedValue::TYPE_INT32_ARRAY, values, &Payload::int32List)) set(key, typed);
}

void FlattenableMap::set(const char* key, List<long long>& values) {
    if (sp<TypedValue> typed = arrayValue(TypedValue::TYPE_INT64_ARRAY, values, &Payload::int64List)) set(key, typed);
}

void FlattenableMap::set(const char* key, List<unsigned long long>& values) {
    if (sp<TypedValue> typed = arrayValue(TypedValue::TYPE_UINT64_ARRAY, values, &Payload::uint64List)) {
        set(key, typed);
    }
}

void FlattenableMap::set(const char* key, List<String8>& values) {
    if (sp<TypedValue> typed = arrayValue(TypedValue::TYPE_STRING_ARRAY, values, &Payload::stringList)) {
        set(key, typed);
    }
}

void FlattenableMap::set(const char* key, List<AString>& values) {
    if (sp<TypedValue> typed = arrayValue(TypedValue::TYPE_STRING_ARRAY, values, &Payload::stringList)) {
        set(key, typed);
    }
}

void FlattenableMap::set(const char* key, List<sp<FlattenableMap>>& values) {
    if (sp<TypedValue> typed = arrayValue(TypedValue::TYPE_MAP_ARRAY, values, &Payload::mapList)) set(key, typed);
}

const sp<TypedValue>& FlattenableMap::get(const char* key) const {
    const ssize_t index = findKey(mMap, key);
    return index >= 0 ? mMap.valueAt(static_cast<size_t>(index)) : mNullValue;
}

bool FlattenableMap::contains(const char* key) const { return findKey(mMap, key) >= 0; }

String8 FlattenableMap::flatten() {
    Text out;
    for (size_t i = 0; i < mMap.size(); ++i) {
        if (i != 0) out.push_back(';');
        const String8& key = mMap.keyAt(i);
        out.append(key.c_str(), key.length());
        out.push_back('=');
        const sp<TypedValue> value = mMap.valueAt(i);
        value->appendText(out);
    }
    return String8(out.data(), out.size());
}

void FlattenableMap::unflatten(const String8& text) { unflattenAt(text.c_str(), textEnd(text), 0); }

void FlattenableMap::unflattenAt(const char* text, const char* end, int depth) {
    mMap.clear();
    // This library's rule for nesting: a map this deep is left empty, so that
    // no text, however deep, takes the parser past a fixed depth.
    if (depth >= kMaxNestingDepth) {
        if (text != end) {
            __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, "unflatten over max nesting depth %s %d",
                                logText(text, end).c_str(), kMaxNestingDepth);
        }
        return;
    }

    // Gather the entries in text order, then sort once.
    std::vector<ParsedEntry> entries;
    bool ascending = true;
    const char* cursor = text;
    for (;;) {
        const char* const equals = findFirst(cursor, end, '=');
        if (equals == nullptr) break;
        const size_t keyLength = static_cast<size_t>(equals - cursor);
        if (keyLength > kMaxEntryLength) {
            __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, "unflatten over arena_maxclass %s %zu",
                                logText(cursor, end).c_str(), keyLength);
            break;
        }
        const char* const value = equals + 1;
        const char* const semicolon = findFirst(valueEndSearchStart(value, end), end, ';');
        const char* const valueEnd = semicolon != nullptr ? semicolon : end;
        // The last value, which no ';' ends, has no length limit.
        if (semicolon != nullptr && static_cast<size_t>(valueEnd - value) > kMaxEntryLength) {
            __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, "unflatten over arena_maxclass %s %zu",
                                logText(value, end).c_str(), static_cast<size_t>(valueEnd - value));
            break;
        }
        sp<TypedValue> parsed = new TypedValue();
        parsed->parse(value, valueEnd, depth);
        entries.push_back(ParsedEntry{cursor, keyLength, std::move(parsed)});
        if (ascending && entries.size() > 1) {
            ascending = compareKeys(entries[entries.size() - 2], entries.back()) < 0;
        }
        if (semicolon == nullptr) break;
        cursor = semicolon + 1;
    }

    // Of equal keys the last in the text wins: a stable sort keeps them in
    // text order, and only the last of each run is stored.
    if (!ascending) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const ParsedEntry& a, const ParsedEntry& b) { return compareKeys(a, b) < 0; });
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!ascending && i + 1 < entries.size() && compareKeys(entries[i], entries[i + 1]) == 0) continue;
        mMap.add(String8(entries[i].key, entries[i].keyLength), std::move(entries[i].value));
    }
}

}  // namespace android
