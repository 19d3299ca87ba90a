// The number rules of value texts.
//
// Integers (payloads, array elements and type codes) are read as the C
// library's strtol family reads them with base 0: white space (C locale) is
// skipped, an optional sign follows, then the digits, hexadecimal after "0x"
// or "0X" and a hexadecimal digit, octal after a leading 0, decimal
// otherwise, up to the first byte that is not a digit of the base. No digits
// read as 0. Each rule saturates at the limits of its own type, whatever the
// width of `long` on the host.
//
// These are not CoreUtils' number rules: safe_strtoi64 and getSize read
// strict decimal only (no base prefix, an octal-looking "010" is ten), so the
// two readers share the white-space and digit primitives of ByteScan.h and
// nothing else.
//
// Floats are read as strtof reads them in the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "FlattenableMap/internal/ByteScan.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// An integer text as the strtol family with base 0 reads it, before it is
// fitted to a type.
struct ScannedInteger {
    uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;       // the digits do not fit in 64 bits
    const char* stop = nullptr;  // after the last digit; the text's start without digits
};

// The value of `c` as a digit of base 36 at most; 36 for any other byte.
inline unsigned digitValue(char c) {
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

// Reads the digits of base `kBase` from [p, end) into `result`.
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
            result.stop = p;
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
    result.stop = p;
}

// [p, end) by the base-0 rules above, every form of them.
inline ScannedInteger scanIntegerByTheRules(const char* p, const char* end) {
    ScannedInteger result;
    const char* const start = p;
    p = skipSpace(p, end);
    if (p != end && (*p == '+' || *p == '-')) {
        result.negative = *p == '-';
        ++p;
    }
    if (p == end || *p != '0') {
        scanDigits<10>(p, end, result);
        if (result.stop == p) result.stop = start;  // no digits
    } else if (end - p > 2 && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) {
        scanDigits<16>(p + 2, end, result);
    } else {
        scanDigits<8>(p, end, result);
    }
    return result;
}

// Whether [p, end) is the most common integer text: 1 to 18 decimal digits
// and nothing else, without a leading 0 unless it is "0". Then `result` is
// set as scanIntegerByTheRules() sets it (decimal digits, no overflow).
inline bool scanPlainDecimal(const char* p, const char* end, ScannedInteger& result) {
    constexpr ptrdiff_t kMaxDigits = 18;  // below 2^63 whatever they are
    const ptrdiff_t length = end - p;
    if (length < 1 || length > kMaxDigits || (*p == '0' && length != 1)) return false;
    uint64_t magnitude = 0;
    for (const char* q = p; q != end; ++q) {
        const unsigned digit = static_cast<unsigned char>(*q) - unsigned{'0'};
        if (digit > 9) return false;
        magnitude = magnitude * 10 + digit;
    }
    result.magnitude = magnitude;
    result.stop = end;
    return true;
}

// [p, end) by the base-0 rules above; plain decimals without a call.
inline ScannedInteger scanInteger(const char* p, const char* end) {
    ScannedInteger result;
    if (scanPlainDecimal(p, end, result)) return result;
    return scanIntegerByTheRules(p, end);
}

// The signed rules (strtol with a 32-bit long, strtoll): out of range
// saturates at the limits of `Signed`.
template <typename Signed>
Signed toSigned(const ScannedInteger& n) {
    using Limits = std::numeric_limits<Signed>;
    const uint64_t maxMagnitude = static_cast<uint64_t>(Limits::max());
    if (!n.negative) {
        return n.overflow || n.magnitude > maxMagnitude ? Limits::max()
                                                        : static_cast<Signed>(n.magnitude);
    }
    if (n.overflow || n.magnitude > maxMagnitude + 1) return Limits::min();
    if (n.magnitude == 0) return 0;
    return static_cast<Signed>(-static_cast<Signed>(n.magnitude - 1) - 1);
}

// The unsigned 64-bit rule (strtoull): a minus sign negates modulo 2^64, and
// digits beyond the range saturate at the largest value.
inline uint64_t toUnsigned64(const ScannedInteger& n) {
    if (n.overflow) return std::numeric_limits<uint64_t>::max();
    return n.negative ? 0 - n.magnitude : n.magnitude;
}

// [p, end) by the 32-bit signed, 64-bit signed and 64-bit unsigned rules.
inline int32_t readInt32(const char* p, const char* end) {
    return toSigned<int32_t>(scanInteger(p, end));
}
inline int64_t readInt64(const char* p, const char* end) {
    return toSigned<int64_t>(scanInteger(p, end));
}
inline uint64_t readUint64(const char* p, const char* end) {
    return toUnsigned64(scanInteger(p, end));
}

// [p, end) as strtof reads it in the C locale, through a terminated copy:
// white space, a sign, decimal or hexadecimal forms, the infinity and NaN
// words; 0 without a number. The process locale changes nothing.
float readFloatByStrtof(const char* p, const char* end);

// [p, end) as readFloatByStrtof reads it; plain decimal numbers in range, by
// far the most common, without a copy where the C++ library reads floats,
// and the short ones among them (after an optional '-', at most nine bytes
// of digits with at most one '.', the digits at most 2^24 as an integer; most
// floats flatten() writes) by one float division.
float readFloat(const char* p, const char* end);

// A count as mSize holds it: saturated at the int32_t maximum.
inline int32_t sizeField(size_t count) {
    constexpr size_t kMax = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(count < kMax ? count : kMax);
}

}  // namespace maptext
}  // namespace android
