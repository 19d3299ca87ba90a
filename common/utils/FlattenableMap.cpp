// TypedValue and FlattenableMap: typed values, the map, and their texts.
//
// Texts are read with explicit bounds (pointer and end, never a terminator of
// a substring) and written by appending to one growing buffer.
#include <FlattenableMap.h>
#include <TypedValue.h>

#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <version>
#include <utility>
#include <vector>

#include <android/log.h>
#include <media/stagefright/foundation/AString.h>
#include <utils/KeyedVector.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

// The tag of every log line of this file. A constant of its own rather than
// the LOG_TAG macro, which the platform's headers define for themselves.
static constexpr char kLogTag[] = "FlattenableMap";

// The fatal assertions of the format end the process through the platform's
// fatal log assertion with these fixed messages: a source location of the
// format and a fixed text. They do not depend on where the code stands.
static constexpr char kUnknownTypeMessage[] = "common/utils/FlattenableMap.cpp:319 Should not be here. ";
static constexpr char kValueTextWithoutAtMessage[] =
    "common/utils/FlattenableMap.cpp:335 CHECK(s != nullptr && e != nullptr) failed.";
static constexpr char kSplitSizeMessage[] = "common/utils/FlattenableMap.cpp:343 CHECK(size > 0) failed.";

// Ends the process with `message` unless `cond` holds.
#define CHECK_OR_FATAL(cond, message) \
    ((cond) ? (void)0 : __android_log_assert(#cond, kLogTag, "%s", message))

namespace android {
namespace {

using Payload = decltype(TypedValue::mValue);

// ---- Scanning and logging -------------------------------------------------

// White space and digits as the C locale has them.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The first `byte` in [begin, end), or null; and the length error line of
// the readers. Both are defined further down, beside the integer rules,
// where most of their callers are.
const char* findFirst(const char* begin, const char* end, char byte);
void logOverLength(const char* reader, const char* from, const char* end, size_t length);

// The last `byte` in [begin, end), or null.
const char* findLast(const char* begin, const char* end, char byte) {
    for (const char* p = end; p != begin;) {
        if (*--p == byte) return p;
    }
    return nullptr;
}

// The end of `text` read as a terminated text: its first zero byte.
const char* textEnd(const String8& text) {
    const char* const begin = text.c_str();
    const char* const end = begin + text.length();
    // Short texts, the most common, are scanned here rather than by a call.
    constexpr size_t kShortText = 16;
    if (text.length() > kShortText) {
        const char* const zero = findFirst(begin, end, '\0');
        return zero != nullptr ? zero : end;
    }
    const char* p = begin;
    while (p != end && *p != '\0') ++p;
    return p;
}

// Copies `length` bytes from `from` to `to`; short copies, the most common,
// in two overlapping moves of a fixed size instead of a call. Neither move
// reads or writes outside the `length` bytes.
void copyBytes(char* to, const char* from, size_t length) {
    if (length >= 8 && length <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + length - 8, from + length - 8, 8);
    } else if (length >= 4 && length < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + length - 4, from + length - 4, 4);
    } else {
        std::memcpy(to, from, length);
    }
}

// The text [begin, end) as a terminated text for a log line. The platform log
// keeps about 4 KiB of a message, so longer texts are cut here first; the line
// that reaches the log is the same.
String8 logText(const char* begin, const char* end) {
    constexpr size_t kLogTextLimit = 4096;
    return String8(begin, std::min(static_cast<size_t>(end - begin), kLogTextLimit));
}

// ---- Floats ---------------------------------------------------------------
//
// Written here, with the other writing helpers; read with the integer rules
// further down.

// As printf's "%g" writes the float widened to double.
// Not-a-number is written apart: printf writes "nan" or "-nan", while the
// to_chars of some C++ libraries (libc++) writes "-nan(ind)".
template <typename Buffer>
void appendFloat(Buffer& out, float value) {
    constexpr size_t kMaxLength = 32;
    char* const room = out.room(kMaxLength);
    if (value != value) {
        const char* const text = std::signbit(value) ? "-nan" : "nan";
        const size_t length = std::strlen(text);
        std::memcpy(room, text, length);
        out.commit(room + length);
        return;
    }
    out.commit(std::to_chars(room, room + kMaxLength, static_cast<double>(value), std::chars_format::general, 6).ptr);
}

// ---- Writing --------------------------------------------------------------
//
// Texts are written into a TypedValue::TextBuffer (defined below); these
// helpers take it by template so that they need not name it.

template <typename Buffer, typename Integer>
void appendInteger(Buffer& out, Integer value) {
    constexpr size_t kMaxDigits = 24;
    char* const room = out.room(kMaxDigits);
    out.commit(std::to_chars(room, room + kMaxDigits, value).ptr);
}

// The bytes of `text` up to its first zero byte, as "%s" writes them.
template <typename Buffer>
void appendCText(Buffer& out, const String8& text) {
    out.append(text.c_str(), static_cast<size_t>(textEnd(text) - text.c_str()));
}

// "@" and the ten decimal digits of a type code, made at compile time.
struct TypeCodeText {
    char bytes[11];
};

constexpr TypeCodeText typeCodeText(int32_t code) {
    TypeCodeText text{};
    text.bytes[0] = '@';
    for (int i = 10; i > 0; --i, code /= 10) text.bytes[i] = static_cast<char>('0' + code % 10);
    return text;
}

template <int32_t kCode, typename Buffer>
void appendTypeCode(Buffer& out) {
    static_assert(kCode >= 1000000000, "every type code has ten digits");
    static constexpr TypeCodeText kText = typeCodeText(kCode);
    out.append(kText.bytes, sizeof kText.bytes);
}

// "[e1<separator>e2...]"; a null list writes as "[]".
template <typename Buffer, typename Element, typename AppendElement>
void appendElements(Buffer& out, const List<Element>* list, char separator, AppendElement appendElement) {
    out.append('[');
    if (list != nullptr) {
        bool first = true;
        for (const Element& element : *list) {
            if (!first) out.append(separator);
            first = false;
            appendElement(out, element);
        }
    }
    out.append(']');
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
            logOverLength("TypedValue ", cursor, valueEnd, length);
            break;
        }
        addElement(cursor, elementEnd);
        cursor = elementEnd + 1;
    }
    return announced;
}

}  // namespace

// ---- TypedValue -----------------------------------------------------------

// The buffer texts are written into: it grows geometrically, and small
// appends need no call.
class TypedValue::TextBuffer {
public:
    explicit TextBuffer(size_t capacity) { grow(capacity); }
    ~TextBuffer() { std::free(mBegin); }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    void append(char byte) {
        if (mEnd == mLimit) grow(1);
        *mEnd++ = byte;
    }
    void append(const char* bytes, size_t length) {
        copyBytes(room(length), bytes, length);
        mEnd += length;
    }
    // At least `length` bytes to write at the end; commit() takes them.
    char* room(size_t length) {
        if (length > static_cast<size_t>(mLimit - mEnd)) grow(length);
        return mEnd;
    }
    void commit(char* end) { mEnd = end; }

    String8 toString8() const { return String8(mBegin, static_cast<size_t>(mEnd - mBegin)); }

private:
    // Doubles the capacity, or makes room for `needed` more bytes if that is more.
    void grow(size_t needed) {
        const size_t size = static_cast<size_t>(mEnd - mBegin);
        size_t capacity = std::max<size_t>(2 * static_cast<size_t>(mLimit - mBegin), 64);
        if (capacity - size < needed) capacity = size + needed;
        char* const bytes = static_cast<char*>(std::realloc(mBegin, capacity));
        // Out of memory ends the process, as on the platform.
        if (bytes == nullptr) std::abort();
        mBegin = bytes;
        mEnd = bytes + size;
        mLimit = bytes + capacity;
    }

    char* mBegin = nullptr;
    char* mEnd = nullptr;
    char* mLimit = nullptr;
};

TypedValue::TypedValue() : mType(0), mSize(0) { mValue.int64Value = 0; }

// The text constructor and create() are defined below FlattenableMap's
// reading of map texts, whose list of gathered entries they need.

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

// The value text, appended to `out`. A null string or list pointer writes
// as an empty string or array, a null map in a map array as an empty map.
void TypedValue::appendText(TextBuffer& out) const {
    const Payload& payload = mValue;
    switch (mType) {
        case TYPE_INT32:
            appendInteger(out, payload.int32Value);
            appendTypeCode<TYPE_INT32>(out);
            break;
        case TYPE_INT64:
            appendInteger(out, payload.int64Value);
            appendTypeCode<TYPE_INT64>(out);
            break;
        case TYPE_FLOAT:
            appendFloat(out, payload.floatValue);
            appendTypeCode<TYPE_FLOAT>(out);
            break;
        case TYPE_BOOL:
            if (payload.boolValue) {
                out.append("true", 4);
            } else {
                out.append("false", 5);
            }
            appendTypeCode<TYPE_BOOL>(out);
            break;
        case TYPE_STRING:
            if (payload.stringValue != nullptr) appendCText(out, *payload.stringValue);
            appendTypeCode<TYPE_STRING>(out);
            break;
        case TYPE_INT32_ARRAY:
            appendElements(out, payload.int32List, ',', [](TextBuffer& o, int e) { appendInteger(o, e); });
            appendTypeCode<TYPE_INT32_ARRAY>(out);
            break;
        case TYPE_INT64_ARRAY:
            appendElements(out, payload.int64List, ',', [](TextBuffer& o, long long e) { appendInteger(o, e); });
            appendTypeCode<TYPE_INT64_ARRAY>(out);
            break;
        case TYPE_UINT64_ARRAY:
            // Written in the signed form: 2^63 and above read as negative.
            appendElements(out, payload.uint64List, ',',
                           [](TextBuffer& o, unsigned long long e) { appendInteger(o, static_cast<long long>(e)); });
            appendTypeCode<TYPE_UINT64_ARRAY>(out);
            break;
        case TYPE_STRING_ARRAY:
            appendElements(out, payload.stringList, ',', [](TextBuffer& o, const String8& e) { appendCText(o, e); });
            appendTypeCode<TYPE_STRING_ARRAY>(out);
            break;
        case TYPE_MAP_ARRAY:
            appendElements(out, payload.mapList, '\\', [](TextBuffer& o, const sp<FlattenableMap>& map) {
                if (map != nullptr) map->appendElementText(o);
            });
            appendTypeCode<TYPE_MAP_ARRAY>(out);
            break;
        default:
            __android_log_assert(nullptr, kLogTag, "%s", kUnknownTypeMessage);
    }
}

String8 TypedValue::flatten() const {
    TextBuffer out(32);
    appendText(out);
    return out.toString8();
}

// The value text before its last '@', which flatten() always writes: the
// check below cannot fail.
String8 TypedValue::toString() const {
    const String8 text = flatten();
    const char* const s = text.c_str();
    const char* const e = std::strrchr(s, '@');
    CHECK_OR_FATAL(s != nullptr && e != nullptr, kValueTextWithoutAtMessage);
    return String8(s, static_cast<size_t>(e - s));
}

// Splits by strtok's rules with the delimiters ",": runs of commas are
// skipped, and the comma that ends an item becomes its terminator. Slot 0 is
// the storage itself, so it reads as any leading commas and the first item.
void TypedValue::splitStringArray(char** slots, unsigned int size) {
    CHECK_OR_FATAL(size > 0, kSplitSizeMessage);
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

namespace {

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

// The value of `c` as a digit of base 36 at most; 36 for any other byte.
unsigned digitValue(char c) {
    if (isDigit(c)) return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a') + 10;
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A') + 10;
    return 36;
}

// The value of `c` as a digit of base `kBase`; kBase or more for a byte
// that is none.
template <unsigned kBase>
unsigned digitOf(char c) {
    return kBase <= 10 ? static_cast<unsigned>(c) - '0' : digitValue(c);
}

// Reads the digits of base `kBase` from `p` into `result`.
template <unsigned kBase>
void scanDigits(const char* p, const char* end, ScannedInteger& result) {
    // So many digits always fit in 64 bits: they need no overflow test.
    constexpr ptrdiff_t kSafeDigits = kBase == 8 ? 21 : (kBase == 10 ? 19 : 16);
    constexpr uint64_t kCutoff = std::numeric_limits<uint64_t>::max() / kBase;
    constexpr unsigned kLastDigit = std::numeric_limits<uint64_t>::max() % kBase;
    uint64_t magnitude = 0;
    const char* const safeEnd = end - p > kSafeDigits ? p + kSafeDigits : end;
    for (; p != safeEnd; ++p) {
        const unsigned digit = digitOf<kBase>(*p);
        if (digit >= kBase) {
            result.magnitude = magnitude;
            return;
        }
        magnitude = magnitude * kBase + digit;
    }
    for (; p != end; ++p) {
        const unsigned digit = digitOf<kBase>(*p);
        if (digit >= kBase) break;
        if (magnitude > kCutoff || (magnitude == kCutoff && digit > kLastDigit)) {
            result.overflow = true;
        } else {
            magnitude = magnitude * kBase + digit;
        }
    }
    result.magnitude = magnitude;
}

ScannedInteger scanInteger(const char* p, const char* end) {
    ScannedInteger result;
    while (p != end && isSpace(*p)) ++p;
    if (p != end && (*p == '+' || *p == '-')) {
        result.negative = *p == '-';
        ++p;
    }
    if (p == end || *p != '0') {
        scanDigits<10>(p, end, result);
    } else if (end - p > 2 && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) {
        scanDigits<16>(p + 2, end, result);
    } else {
        scanDigits<8>(p, end, result);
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

// Every type code is written as '@' and its ten decimal digits. When the
// value text [text, end) ends in the text of one of the ten codes, sets
// `*at` to that '@' (the last one, since none follows) and returns the code;
// else returns 0 and leaves `*at`. Any other ending is read by the 32-bit
// rules, which give none of the ten for it either.
int32_t readKnownTypeCode(const char* text, const char* end, const char** at) {
    static constexpr TypeCodeText kKnown[] = {
        typeCodeText(TypedValue::TYPE_INT32),        typeCodeText(TypedValue::TYPE_INT64),
        typeCodeText(TypedValue::TYPE_FLOAT),        typeCodeText(TypedValue::TYPE_BOOL),
        typeCodeText(TypedValue::TYPE_STRING),       typeCodeText(TypedValue::TYPE_INT32_ARRAY),
        typeCodeText(TypedValue::TYPE_INT64_ARRAY),  typeCodeText(TypedValue::TYPE_UINT64_ARRAY),
        typeCodeText(TypedValue::TYPE_STRING_ARRAY), typeCodeText(TypedValue::TYPE_MAP_ARRAY),
    };
    static constexpr int32_t kCodes[] = {
        TypedValue::TYPE_INT32,        TypedValue::TYPE_INT64,        TypedValue::TYPE_FLOAT,
        TypedValue::TYPE_BOOL,         TypedValue::TYPE_STRING,       TypedValue::TYPE_INT32_ARRAY,
        TypedValue::TYPE_INT64_ARRAY,  TypedValue::TYPE_UINT64_ARRAY, TypedValue::TYPE_STRING_ARRAY,
        TypedValue::TYPE_MAP_ARRAY,
    };
    constexpr size_t kLength = sizeof kKnown[0].bytes;
    if (static_cast<size_t>(end - text) < kLength) return 0;
    const char* const tail = end - kLength;
    // The 11 bytes compared as one 8-byte and one 4-byte word (overlapping).
    uint64_t head;
    uint32_t last;
    std::memcpy(&head, tail, sizeof head);
    std::memcpy(&last, tail + kLength - sizeof last, sizeof last);
    for (size_t i = 0; i < sizeof kCodes / sizeof kCodes[0]; ++i) {
        uint64_t knownHead;
        uint32_t knownLast;
        std::memcpy(&knownHead, kKnown[i].bytes, sizeof knownHead);
        std::memcpy(&knownLast, kKnown[i].bytes + kLength - sizeof knownLast, sizeof knownLast);
        if (head == knownHead && last == knownLast) {
            *at = tail;
            return kCodes[i];
        }
    }
    return 0;
}
int64_t readInt64(const char* p, const char* end) { return toSigned<int64_t>(scanInteger(p, end)); }
uint64_t readUint64(const char* p, const char* end) { return toUnsigned64(scanInteger(p, end)); }

// ---- Finding a byte -------------------------------------------------------

// The byte looked for is usually a few bytes away: the first 16 bytes are
// looked at eight at a time here, the rest by memchr.
const char* findFirst(const char* begin, const char* end, char byte) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr uint64_t kOnes = 0x0101010101010101u;
    const uint64_t pattern = kOnes * static_cast<unsigned char>(byte);
    for (int i = 0; i < 2 && end - begin >= 8; ++i, begin += 8) {
        uint64_t word;
        std::memcpy(&word, begin, sizeof word);
        word ^= pattern;  // a zero byte where `byte` is
        // The lowest high bit set marks the first zero byte exactly.
        const uint64_t zeros = (word - kOnes) & ~word & (kOnes << 7);
        if (zeros != 0) return begin + __builtin_ctzll(zeros) / 8;
    }
#endif
    return static_cast<const char*>(std::memchr(begin, byte, static_cast<size_t>(end - begin)));
}

// Writes "<reader>unflatten over arena_maxclass %s %zu" with the text
// [from, end) and `length`. Out of line, as the readers recurse through
// nested maps and their frames stay smaller without the line's text.
__attribute__((noinline)) void logOverLength(const char* reader, const char* from, const char* end, size_t length) {
    __android_log_print(ANDROID_LOG_ERROR, kLogTag, "%sunflatten over arena_maxclass %s %zu", reader,
                        logText(from, end).c_str(), length);
}

// ---- Reading floats ------------------------------------------------------

// [p, end) by strtof in the C locale, through a terminated copy (kept inside
// the string object for the short texts that come here). The locale is the C
// locale whatever the process set, so a decimal comma changes nothing.
float readFloatByStrtof(const char* p, const char* end) {
    const std::string copy(p, end);
    // Made once and kept for the life of the process; every thread may use it.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (cLocale == static_cast<locale_t>(0)) return strtof(copy.c_str(), nullptr);
    return strtof_l(copy.c_str(), nullptr, cLocale);
}

// [p, end) as strtof reads it in the C locale: white space, a sign, decimal
// or hexadecimal forms, the infinity and NaN words; 0 without a number.
float readFloat(const char* p, const char* end) {
#if defined(__cpp_lib_to_chars)
    // Plain decimal numbers in range, by far the most common, read the same
    // through from_chars without a copy, where the C++ library has it.
    const char* const digits = p != end && *p == '-' ? p + 1 : p;
    const bool hexPrefix = end - digits > 1 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (digits != end && (isDigit(*digits) || *digits == '.') && !hexPrefix) {
        float value;
        if (std::from_chars(p, end, value).ec == std::errc()) return value;
    }
#endif
    return readFloatByStrtof(p, end);
}

// A count for mSize.
int32_t sizeField(size_t count) {
    constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::min(count, kMax));
}

}  // namespace

namespace {

// Fills `value`, fresh from the default constructor, from the value text
// [text, end) whose type code `type` (any but TYPE_MAP_ARRAY) starts at `at`.
// Out of line: TypedValue::parse recurses through map arrays, and its frame
// then holds only what a map array needs.
__attribute__((noinline)) void readPayload(TypedValue& value, int32_t type, const char* text, const char* at,
                                           const char* end) {
    size_t announced = 0;
    switch (type) {
        case TypedValue::TYPE_INT32: value.mValue.int32Value = readInt32(text, at); break;
        case TypedValue::TYPE_INT64: value.mValue.int64Value = readInt64(text, at); break;
        case TypedValue::TYPE_FLOAT: value.mValue.floatValue = readFloat(text, at); break;
        case TypedValue::TYPE_BOOL: value.mValue.boolValue = at - text == 4 && std::memcmp(text, "true", 4) == 0; break;
        case TypedValue::TYPE_STRING: value.mValue.stringValue = new String8(text, static_cast<size_t>(at - text)); break;
        case TypedValue::TYPE_INT32_ARRAY: {
            List<int>* const list = value.mValue.int32List = new List<int>();
            announced = cutElements(text, at, end, ',',
                                    [list](const char* b, const char* e) { list->push_back(readInt32(b, e)); });
            break;
        }
        case TypedValue::TYPE_INT64_ARRAY: {
            List<long long>* const list = value.mValue.int64List = new List<long long>();
            announced = cutElements(text, at, end, ',',
                                    [list](const char* b, const char* e) { list->push_back(readInt64(b, e)); });
            break;
        }
        case TypedValue::TYPE_UINT64_ARRAY: {
            List<unsigned long long>* const list = value.mValue.uint64List = new List<unsigned long long>();
            announced = cutElements(text, at, end, ',',
                                    [list](const char* b, const char* e) { list->push_back(readUint64(b, e)); });
            break;
        }
        case TypedValue::TYPE_STRING_ARRAY: {
            List<String8>* const list = value.mValue.stringList = new List<String8>();
            announced = cutElements(text, at, end, ',', [list](const char* b, const char* e) {
                list->push_back(String8(b, static_cast<size_t>(e - b)));
            });
            break;
        }
        default:
            // This library's rule for text outside the format (no '@', or a
            // type code that is none of the ten): the whole text is kept as a
            // string value, so nothing of it is lost.
            __android_log_print(ANDROID_LOG_WARN, kLogTag,
                                "TypedValue \"%s\" is outside the value text format, kept as a string",
                                logText(text, end).c_str());
            value.mType = TypedValue::TYPE_STRING;
            value.mValue.stringValue = new String8(text, static_cast<size_t>(end - text));
            return;
    }
    value.mType = type;
    value.mSize = sizeField(announced);
}

}  // namespace

void TypedValue::parse(const char* text, const char* end, int depth, EntryList& entries) {
    // The payload ends at the last '@'; the type code after it follows the
    // 32-bit integer rules.
    const char* at = nullptr;
    int32_t type = readKnownTypeCode(text, end, &at);
    if (at == nullptr) {
        at = findLast(text, end, '@');
        type = at != nullptr ? readInt32(at + 1, end) : 0;
    }
    if (type != TYPE_MAP_ARRAY) {
        readPayload(*this, type, text, at, end);
        return;
    }
    List<sp<FlattenableMap>>* const list = mValue.mapList = new List<sp<FlattenableMap>>();
    const size_t announced = cutElements(text, at, end, '\\', [list, depth, &entries](const char* b, const char* e) {
        sp<FlattenableMap> map = new FlattenableMap();
        map->unflattenAt(b, e, depth + 1, entries);
        list->push_back(std::move(map));
    });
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

// The order of keys: unsigned bytes, a key that begins another first.
int compareKeys(const char* a, size_t aLength, const char* b, size_t bLength) {
    const size_t common = std::min(aLength, bLength);
    // Keys are short and often share a beginning: the first bytes are
    // compared here, the rest by memcmp.
    const size_t head = std::min<size_t>(common, 32);
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= head; i += sizeof(uint64_t)) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y) break;
    }
    for (; i < head; ++i) {
        if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    }
    const int order = common > head ? std::memcmp(a + head, b + head, common - head) : 0;
    if (order != 0) return order;
    return aLength < bLength ? -1 : (aLength > bLength ? 1 : 0);
}

// An entry that reading a map text gathers before it is stored: the key's
// bytes in the text, and the value.
struct PendingEntry {
    const char* key;
    size_t keyLength;
    sp<TypedValue> value;
};

int compareKeys(const PendingEntry& a, const PendingEntry& b) {
    return compareKeys(a.key, a.keyLength, b.key, b.keyLength);
}

// The matching ']' of every '[' in [begin, end), found in one pass. It is
// made once a bracket scan has run to the end of a text without closing:
// from then on every '[' is answered from it, so that a text of many '[' that
// never close is still read in time linear in its length.
class BracketMatches {
public:
    BracketMatches(const char* begin, const char* end) {
        std::vector<size_t> open;  // pairs whose '[' is not closed yet
        for (const char* p = begin; p != end; ++p) {
            if (*p == '[') {
                open.push_back(mPairs.size());
                mPairs.push_back({p, nullptr});
            } else if (*p == ']' && !open.empty()) {
                mPairs[open.back()].close = p;
                open.pop_back();
            }
        }
    }

    // The ']' that matches the '[' at `bracket`, or null when none does.
    // Each call asks for a '[' after the one before.
    const char* closeOf(const char* bracket) {
        while (mNext < mPairs.size() && mPairs[mNext].open < bracket) ++mNext;
        return mNext < mPairs.size() && mPairs[mNext].open == bracket ? mPairs[mNext].close : nullptr;
    }

private:
    struct Pair {
        const char* open;
        const char* close;
    };
    std::vector<Pair> mPairs;  // in the order of their '['
    size_t mNext = 0;
};

// Where the search for the ';' that ends a value starts: at the ']' that
// matches a leading '[', so that an array keeps its inner ';' and '='.
// This library's rule for a '[' that never closes: the search starts at the
// value's first byte, as for a value without brackets, so that the entry does
// not swallow the entries after it. `matches` is made at the first such '['
// and answers all later ones.
const char* valueEndSearchStart(const char* value, const char* end, std::unique_ptr<BracketMatches>& matches) {
    if (value == end || *value != '[') return value;
    if (matches != nullptr) {
        const char* const close = matches->closeOf(value);
        return close != nullptr ? close : value;
    }
    size_t depth = 1;
    for (const char* p = value + 1; p != end; ++p) {
        if (*p == '[') {
            ++depth;
        } else if (*p == ']' && --depth == 0) {
            return p;
        }
    }
    matches.reset(new BracketMatches(value + 1, end));
    return value;
}

// Stores the entries gathered at entries[base...] into `map` in key order and
// removes them from `entries`. `ascending` (`descending`): every key was above
// (below) the one before. Kept out of line: FlattenableMap::unflattenAt
// recurses through nested maps, and its frame stays small without this.
__attribute__((noinline)) void storeInKeyOrder(Entries& map, std::vector<PendingEntry>& entries, size_t base,
                                               bool ascending, bool descending) {
    const auto first = entries.begin() + static_cast<ptrdiff_t>(base);
    const bool sorted = ascending || descending;
    if (descending && !ascending) {
        std::reverse(first, entries.end());
    } else if (!sorted) {
        std::stable_sort(first, entries.end(),
                         [](const PendingEntry& a, const PendingEntry& b) { return compareKeys(a, b) < 0; });
    }
    // Of equal keys the last in the text wins: the sort kept them in text
    // order, and only the last of each run is stored. Keys that all ascend or
    // all go back hold no two equal ones.
    size_t stored = entries.size() - base;
    if (!sorted) {
        for (size_t i = base; i + 1 < entries.size(); ++i) {
            if (compareKeys(entries[i], entries[i + 1]) == 0) --stored;
        }
    }
    map.setCapacity(stored);
    for (size_t i = base; i < entries.size(); ++i) {
        if (!sorted && i + 1 < entries.size() && compareKeys(entries[i], entries[i + 1]) == 0) continue;
        map.add(String8(entries[i].key, entries[i].keyLength), std::move(entries[i].value));
    }
    entries.resize(base);
}

}  // namespace

// The entries gathered while a map text is read. One list serves a map and
// all the maps nested in its values; each map read works at the end of the
// list and leaves it as it found it.
class TypedValue::EntryList {
public:
    std::vector<PendingEntry> entries;
};

TypedValue::TypedValue(const String8& text) : TypedValue() {
    EntryList entries;
    parse(text.c_str(), textEnd(text), 0, entries);
}

sp<TypedValue> TypedValue::create(const String8& text) { return sp<TypedValue>(new TypedValue(text)); }

FlattenableMap::FlattenableMap() : mNullValue(nullptr) {}

FlattenableMap::~FlattenableMap() = default;

void FlattenableMap::set(const char* key, const sp<TypedValue>& value) {
    if (std::strpbrk(key, "=;@") != nullptr) {
        __android_log_print(ANDROID_LOG_WARN, kLogTag, "Key \"%s\"contains invalid character (= or ; or @)", key);
        return;
    }
    // This library's rule: a null value, or a string value without its
    // string, is refused, so that the map never holds a value that flatten()
    // cannot write.
    if (value == nullptr || (value->mType == TypedValue::TYPE_STRING && value->mValue.stringValue == nullptr)) {
        __android_log_print(ANDROID_LOG_WARN, kLogTag,
                            "Value for key \"%s\" is null or a string value without its string", key);
        return;
    }
    if (value->mType == TypedValue::TYPE_STRING && std::strpbrk(value->mValue.stringValue->c_str(), "=;") != nullptr) {
        __android_log_print(ANDROID_LOG_WARN, kLogTag, "Value \"%s\"contains invalid character (= or ;)",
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
    // Room for entries of typical length; longer ones grow the buffer.
    constexpr size_t kTypicalEntryLength = 40;
    TypedValue::TextBuffer out(mMap.size() * kTypicalEntryLength);
    appendText(out);
    return out.toString8();
}

// The text the map's own (virtual) flatten() returns, so that a derived class
// that writes its maps differently is heard at every level.
void FlattenableMap::appendElementText(TypedValue::TextBuffer& out) {
    appendCText(out, flatten());
}

void FlattenableMap::appendText(TypedValue::TextBuffer& out) const {
    for (size_t i = 0; i < mMap.size(); ++i) {
        // ';' (but before the first entry), the key and '=' in one go.
        const String8& key = mMap.keyAt(i);
        const size_t separator = i != 0 ? 1 : 0;
        char* const room = out.room(separator + key.length() + 1);
        if (separator != 0) *room = ';';
        copyBytes(room + separator, key.c_str(), key.length());
        room[separator + key.length()] = '=';
        out.commit(room + separator + key.length() + 1);
        mMap.valueAt(i)->appendText(out);
    }
}

void FlattenableMap::unflatten(const String8& text) {
    TypedValue::EntryList entries;
    unflattenAt(text.c_str(), textEnd(text), 0, entries);
}

void FlattenableMap::unflattenAt(const char* text, const char* end, int depth, TypedValue::EntryList& list) {
    mMap.clear();
    // This library's rule for nesting: a map this deep is left empty, so that
    // no text, however deep, takes the parser past a fixed depth.
    if (depth >= kMaxNestingDepth) {
        if (text != end) {
            __android_log_print(ANDROID_LOG_ERROR, kLogTag, "unflatten over max nesting depth %s %d",
                                logText(text, end).c_str(), kMaxNestingDepth);
        }
        return;
    }

    // The entries are gathered at the end of `list` (nested maps use the
    // space after them while a value is read), then put in key order once:
    // as they are when every key ascends (as in every text that flatten()
    // writes; an equal key replaces the one before), reversed when every key
    // goes back, else by a stable sort. mMap is then filled to its exact size.
    std::vector<PendingEntry>& entries = list.entries;
    const size_t base = entries.size();
    std::unique_ptr<BracketMatches> bracketMatches;
    bool ascending = true;   // every key above the one before
    bool descending = true;  // every key below the one before
    const char* cursor = text;
    for (;;) {
        const char* const equals = findFirst(cursor, end, '=');
        if (equals == nullptr) break;
        const size_t keyLength = static_cast<size_t>(equals - cursor);
        if (keyLength > kMaxEntryLength) {
            logOverLength("", cursor, end, keyLength);
            break;
        }
        const char* const value = equals + 1;
        const char* const semicolon = findFirst(valueEndSearchStart(value, end, bracketMatches), end, ';');
        const char* const valueEnd = semicolon != nullptr ? semicolon : end;
        // The last value, which no ';' ends, has no length limit.
        if (semicolon != nullptr && static_cast<size_t>(valueEnd - value) > kMaxEntryLength) {
            logOverLength("", value, end, static_cast<size_t>(valueEnd - value));
            break;
        }
        sp<TypedValue> parsed = new TypedValue();
        parsed->parse(value, valueEnd, depth, list);
        bool replaced = false;
        if (entries.size() != base) {
            PendingEntry& previous = entries.back();
            const int order = compareKeys(cursor, keyLength, previous.key, previous.keyLength);
            if (order == 0 && ascending) {
                previous.value = std::move(parsed);
                replaced = true;
            }
            ascending = ascending && order > 0;
            descending = descending && order < 0;
        }
        if (!replaced) entries.push_back({cursor, keyLength, std::move(parsed)});
        if (semicolon == nullptr) break;
        cursor = semicolon + 1;
    }

    storeInKeyOrder(mMap, entries, base, ascending, descending);
}

}  // namespace android
