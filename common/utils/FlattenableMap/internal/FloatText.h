// A float written as printf's "%g" writes it widened to double: six
// significant digits, rounded exactly (ties to even), in the fixed style
// when the exponent is from -4 to 5 and in the exponent style otherwise,
// trailing zeros of the fraction dropped.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// Room for any text writeGeneralFloat() writes (the longest, as
// "-1.17549e-38", have 12 bytes).
inline constexpr size_t kMaxFloatTextLength = 32;

namespace floattext {

// 10^k for k in [0, 10]: times a float's 24-bit significand, below 2^58.
inline constexpr uint64_t kPowersOfTen[] = {
    1ULL,       10ULL,       100ULL,       1000ULL,       10000ULL,       100000ULL,
    1000000ULL, 10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL,
};

// Six decimal digits and two zero bytes: the digits of `high` and then of
// `low` (each below 1000, three digits with leading zeros). store(to, skip)
// writes the eight bytes from digit `skip` on (0 to 6), zero bytes after
// the last digit, at `to`.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
struct SixDigits {
    uint64_t word;  // digit i in bits 8i to 8i + 7: the byte at address i
    void store(char* to, int skip) const {
        const uint64_t from = word >> (8 * skip);
        std::memcpy(to, &from, sizeof from);
    }
};
// The digits of both halves at once: `high` in bits 0 to 23 of one word and
// `low` in bits 24 to 47, each half split by multiplications whose products
// stay within its 24 bits (x * 41 >> 12 is x / 100 for x below 1000, and
// x * 103 >> 10 is x / 10 for x below 100).
inline SixDigits sixDigits(uint32_t high, uint32_t low) {
    constexpr uint64_t kHalves = 0xF | uint64_t{0xF} << 24;
    const uint64_t both = uint64_t{high} | uint64_t{low} << 24;
    const uint64_t hundreds = ((both * 41) >> 12) & kHalves;
    const uint64_t belowHundred = both - 100 * hundreds;
    const uint64_t tens = ((belowHundred * 103) >> 10) & kHalves;
    const uint64_t ones = belowHundred - 10 * tens;
    return {(hundreds | tens << 8 | ones << 16) + 0x303030303030u};
}
#else
struct SixDigits {
    char bytes[16];
    void store(char* to, int skip) const { std::memcpy(to, bytes + skip, 8); }
};
inline SixDigits sixDigits(uint32_t high, uint32_t low) {
    const auto digit = [](uint32_t value) { return static_cast<char>('0' + value); };
    return {{digit(high / 100), digit(high / 10 % 10), digit(high % 10), digit(low / 100),
             digit(low / 10 % 10), digit(low % 10)}};
}
#endif

// Writes the fixed-style text of the finite, normal float of `bits` when
// its exponent in the "%g" sense is from -4 to 5, and returns its end; returns
// null, having written nothing, for any other float. `to` must have
// kMaxFloatTextLength bytes of room: bytes after the end returned may be
// written too. Only integer arithmetic of at most 64 bits, without division
// of 64-bit values.
inline char* writeFixedStyle(char* to, uint32_t bits) {
    const uint32_t exponentField = (bits >> 23) & 0xFF;
    if (exponentField == 0 || exponentField == 0xFF)
        return nullptr;                                         // zero, subnormal, infinite, NaN
    const uint64_t significand = (bits & 0x7FFFFF) | 0x800000;  // |value| = significand / 2^shift
    const int shift = 150 - static_cast<int>(exponentField);
    // |value| below 2^-17 is below 10^-5; at or above 2^20, at or above 10^6.
    if (shift < 4 || shift > 40) return nullptr;
    // k = 5 - E, where 10^E <= |value| < 10^(E+1). The first guess takes E
    // as the binary exponent 23 - shift times log10(2) (1233 / 4096), 40
    // added and 12 taken back so that the division is of a positive number;
    // the six-digit test below corrects it.
    int k = 5 - ((23 - shift + 40) * 1233 / 4096 - 12);
    uint64_t scaled = 0;
    uint64_t digits = 0;
    for (;;) {
        if (k < 0 || k > 10) return nullptr;
        scaled = significand * kPowersOfTen[k];
        digits = scaled >> shift;  // floor(|value| * 10^k)
        if (digits >= 1000000) {
            --k;
        } else if (digits < 100000) {
            ++k;
        } else {
            break;
        }
    }
    // Rounding to six digits, ties to even, on the exact remainder.
    const uint64_t remainder = scaled & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (remainder > half || (remainder == half && (digits & 1) != 0)) ++digits;
    int exponent = 5 - k;
    if (digits == 1000000) {
        digits = 100000;
        ++exponent;
    }
    if (exponent < -4 || exponent > 5) return nullptr;

    // The six digits in two halves of three, split side by side in one
    // word, as the bytes of that word in memory order (the byte at the lowest
    // address first), the two bytes after them zero: a word made in a
    // register and stored whole, where six byte stores read back as one
    // eight-byte load would wait for the stores to reach memory.
    const uint32_t high = static_cast<uint32_t>(digits) / 1000;
    const uint32_t low = static_cast<uint32_t>(digits) % 1000;
    const SixDigits six = sixDigits(high, low);
    // The significant digits but trailing zeros (the first is never 0), by
    // comparisons, so that the end of the text need not wait for the digits.
    int kept;
    if (low != 0) {
        kept = low % 100 != 0 ? (low % 10 != 0 ? 6 : 5) : 4;
    } else {
        kept = high % 100 != 0 ? (high % 10 != 0 ? 3 : 2) : 1;
    }

    // The text is written in moves of eight bytes, which may write past its
    // end: it has at most 13 bytes (sign, "0.000" and six digits, or sign,
    // six digits and a point) and each move ends within 16 bytes of `to`,
    // which has kMaxFloatTextLength bytes of room.
    char* p = to;
    if ((bits >> 31) != 0) *p++ = '-';
    if (exponent >= 0) {
        const int whole = exponent + 1;  // the digits before the point, 1 to 6
        six.store(p, 0);
        if (kept <= whole) return p + whole;
        p[whole] = '.';
        six.store(p + whole + 1, whole);
        return p + kept + 1;
    }
    const int zeros = -exponent - 1;  // after the point, 0 to 3
    std::memcpy(p, "0.000000", 8);
    six.store(p + 2 + zeros, 0);
    return p + 2 + zeros + kept;
}

}  // namespace floattext

// Writes `value` as "%g" writes the float widened to double into the
// kMaxFloatTextLength bytes at `to`, and returns the end of the text.
// Not-a-number is "nan" or "-nan", as printf writes it (the to_chars of
// some C++ libraries, libc++'s, writes "-nan(ind)").
inline char* writeGeneralFloat(char* to, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (char* const end = floattext::writeFixedStyle(to, bits)) return end;
    if (value != value) {
        const char* const text = std::signbit(value) ? "-nan" : "nan";
        const size_t length = std::strlen(text);
        std::memcpy(to, text, length);
        return to + length;
    }
    return std::to_chars(to, to + kMaxFloatTextLength, static_cast<double>(value),
                         std::chars_format::general, 6)
        .ptr;
}

}  // namespace maptext
}  // namespace android
