// Text and number helpers: getSize, safe_strtoi64, safe_strtoi32, TrimString.
#include <CoreUtils.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

#include "FlattenableMap/internal/ByteScan.h"

namespace android {
namespace {

// White space and digits follow the map reader's C-locale rules
// (maptext::isSpace, maptext::isDigit). The numbers do not: the map reader
// reads integers as strtol with base 0 does (hex after "0x", octal after a
// leading 0), while getSize and safe_strtoi64 read strict decimal, so that
// "010" is ten here. readDecimal below is that decimal rule.
using maptext::isDigit;
using maptext::isSpace;
using maptext::skipSpace;

// Result of getSize for a text without its 'x' (-EINVAL).
constexpr int kNoSeparator = -22;

struct DecimalNumber {
    bool hasDigits;    // false: nothing was read, `value` is 0
    bool outOfRange;   // the digits do not fit in 64 bits; `value` is saturated
    long long value;   // the number read, saturated at LLONG_MIN / LLONG_MAX
    const char* next;  // first byte after the digits
};

// Reads, from [begin, end), optional white space, an optional sign and the
// decimal digits that follow, up to the first other byte: the rules of
// strtoll in base 10 in the C locale, without reading past `end`. All digits
// are consumed even when the number is out of range.
DecimalNumber readDecimal(const char* begin, const char* end) {
    const char* p = skipSpace(begin, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const unsigned long long maxMagnitude = static_cast<unsigned long long>(LLONG_MAX);
    const unsigned long long limit = negative ? maxMagnitude + 1 : maxMagnitude;
    const char* const digits = p;
    unsigned long long magnitude = 0;
    bool outOfRange = false;
    for (; p != end && isDigit(*p); ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (outOfRange) continue;
        if (magnitude > (limit - digit) / 10) {
            outOfRange = true;
            magnitude = limit;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (p == digits) return DecimalNumber{false, false, 0, begin};
    long long value = 0;
    if (!negative) {
        value = static_cast<long long>(magnitude);
    } else if (magnitude > maxMagnitude) {
        value = LLONG_MIN;
    } else {
        value = -static_cast<long long>(magnitude);
    }
    return DecimalNumber{true, outOfRange, value, p};
}

// atoi's reading of [begin, end), saturated at the int range. Library rule: a
// number that does not fit in an int gives INT_MIN or INT_MAX, never an
// arbitrary value.
int readSaturatedInt(const char* begin, const char* end) {
    const long long value = readDecimal(begin, end).value;
    if (value < INT_MIN) return INT_MIN;
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

}  // namespace

int CoreUtils::getSize(const String8& text, int& width, int& height) {
    const ssize_t separator = text.find("x");
    if (separator < 0) return kNoSeparator;
    const char* const begin = text.c_str();
    const char* const x = begin + separator;
    const char* const end = begin + text.length();
    width = readSaturatedInt(begin, x);
    height = readSaturatedInt(x + 1, end);
    return 0;
}

bool CoreUtils::safe_strtoi64(const char* text, long long* value) {
    errno = 0;
    const char* const end = text + std::strlen(text);
    const DecimalNumber number = readDecimal(text, end);
    *value = number.value;
    if (!number.hasDigits) return false;
    if (number.outOfRange) {
        errno = ERANGE;
        return false;
    }
    return skipSpace(number.next, end) == end;
}

bool CoreUtils::safe_strtoi32(const char* text, int* value) {
    long long wide = 0;
    if (!safe_strtoi64(text, &wide)) return false;
    if (wide < 0 || wide > INT_MAX) return false;
    *value = static_cast<int>(wide);
    return true;
}

void CoreUtils::TrimString(String8* text) {
    const char* const begin = text->c_str();
    const char* const end = begin + text->length();
    const char* first = skipSpace(begin, end);
    const char* last = end;
    while (last != first && isSpace(last[-1])) --last;
    // Copied before the string changes: the bytes lie inside it.
    const String8 trimmed(first, static_cast<size_t>(last - first));
    text->setTo(trimmed);
}

}  // namespace android
