// Numbers and text: safe_strtoi64, safe_strtoi32, getSize, TrimString and
// makeFourCCNumber of any bytes, each against a small reference written here
// from the rules, not from the library. Aborts on the first difference.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <CoreUtils.h>
#include <utils/String8.h>

#include "FuzzSupport.h"

using android::CoreUtils;
using namespace rivo_fuzz;

namespace {

// White space: the six bytes of isspace in the C locale; bytes from 0x80 up
// never are.
bool isWhite(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Reads an optional sign and decimal digits at `p`, clamping at [low, high].
// Returns the value, sets `digits` to whether any digit was read, `clamped`
// to whether the number lay outside the range, and moves `p` past the digits.
long long readDecimal(const unsigned char*& p, const unsigned char* end, long long low,
                      long long high, bool& digits, bool& clamped) {
    bool negative = false;
    const unsigned char* q = p;
    if (q != end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    digits = false;
    clamped = false;
    // Accumulated as a magnitude that stops growing past the range.
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? 0ULL - static_cast<unsigned long long>(low)
                                              : static_cast<unsigned long long>(high);
    for (; q != end && isDigit(*q); ++q) {
        digits = true;
        if (clamped) continue;
        const unsigned d = *q - '0';
        if (magnitude > (limit - d) / 10) {
            clamped = true;
            magnitude = limit;
        } else {
            magnitude = magnitude * 10 + d;
        }
    }
    if (!digits) return 0;  // nothing read: p stays
    p = q;
    if (negative) return magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
    return static_cast<long long>(magnitude);
}

struct Strtoi64Result {
    bool accepted;
    long long stored;
    bool outOfRange;
};

// safe_strtoi64 from its rules: white space, a sign, decimal digits, white
// space, the end; out of range refused and stored clamped; the leading number
// stored in every case (0 without digits).
Strtoi64Result referenceStrtoi64(const std::string& text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.c_str());
    const unsigned char* const end = p + text.size();
    while (p != end && isWhite(*p)) ++p;
    bool digits = false;
    bool clamped = false;
    const long long value = readDecimal(p, end, LLONG_MIN, LLONG_MAX, digits, clamped);
    if (!digits || clamped) return {false, value, clamped};
    while (p != end && isWhite(*p)) ++p;
    return {p == end, value, false};
}

// atoi of a piece, clamped at the int range.
int referenceAtoi(const unsigned char* p, const unsigned char* end) {
    while (p != end && isWhite(*p)) ++p;
    bool digits = false;
    bool clamped = false;
    return static_cast<int>(readDecimal(p, end, INT_MIN, INT_MAX, digits, clamped));
}

void checkIntegers(const std::string& text) {
    const Strtoi64Result want = referenceStrtoi64(text);
    long long got = 0x1234;
    errno = 0;
    const bool accepted = CoreUtils::safe_strtoi64(text.c_str(), &got);
    require(accepted == want.accepted, "safe_strtoi64 result");
    require(got == want.stored, "safe_strtoi64 stored value");
    if (want.outOfRange) require(errno == ERANGE, "safe_strtoi64 out of range leaves no ERANGE");

    int got32 = 0x1234;
    const bool accepted32 = CoreUtils::safe_strtoi32(text.c_str(), &got32);
    const bool want32 = want.accepted && want.stored >= 0 && want.stored <= INT_MAX;
    require(accepted32 == want32, "safe_strtoi32 result");
    require(got32 == (want32 ? static_cast<int>(want.stored) : 0x1234),
            "safe_strtoi32 stored value");
}

void checkSize(const String8& text) {
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text.c_str());
    const unsigned char* const end = begin + text.length();
    // The 'x' is looked for as String8::find looks: in the text up to its
    // first zero byte.
    const unsigned char* x =
        static_cast<const unsigned char*>(std::memchr(begin, 'x', std::strlen(text.c_str())));
    int width = 0x1234;
    int height = 0x5678;
    const int result = CoreUtils::getSize(text, width, height);
    if (x == nullptr) {
        require(result == -22 && width == 0x1234 && height == 0x5678, "getSize without 'x'");
        return;
    }
    require(result == 0, "getSize result with an 'x'");
    require(width == referenceAtoi(begin, x), "getSize width");
    require(height == referenceAtoi(x + 1, end), "getSize height");
}

void checkTrim(const String8& text) {
    const char* begin = text.c_str();
    const char* end = begin + text.length();
    while (begin != end && isWhite(static_cast<unsigned char>(*begin))) ++begin;
    while (end != begin && isWhite(static_cast<unsigned char>(end[-1]))) --end;
    const String8 want(begin, static_cast<size_t>(end - begin));
    String8 got(text);
    CoreUtils::TrimString(&got);
    if (got != want) fail("TrimString", got, want);
}

void checkFourCC(const String8& text) {
    // Bytes missing from a text shorter than four count as 0. A zero byte
    // among the first four is left out: whether what follows it counts is
    // not a rule of the format.
    const size_t known = text.length() < 4 ? text.length() : 4;
    if (std::memchr(text.c_str(), '\0', known) != nullptr) {
        (void)CoreUtils::makeFourCCNumber(text);
        return;
    }
    unsigned int want = 0;
    for (size_t i = 0; i < 4; ++i) {
        want = (want << 8) | (i < known ? static_cast<unsigned char>(text.c_str()[i]) : 0u);
    }
    const unsigned int got = CoreUtils::makeFourCCNumber(text);
    require(got == want, "makeFourCCNumber");
    if (known == 4) {
        const String8 four = CoreUtils::makeFourCCString(want);
        const String8 first(text.c_str(), 4);
        if (four != first) fail("makeFourCCString of makeFourCCNumber", four, first);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const String8 bytes(reinterpret_cast<const char*>(data), size);
    // The integer parsers take C texts: the input up to its first zero byte.
    checkIntegers(std::string(bytes.c_str()));
    checkSize(bytes);
    checkTrim(bytes);
    checkFourCC(bytes);
    return 0;
}
