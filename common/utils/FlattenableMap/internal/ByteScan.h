// Byte scanning of map and value texts: the C-locale white space and digit
// rules, finding a byte from either end, the end of a terminated text, the
// bracket-depth scan and counting separators. Every function takes explicit
// bounds [begin, end) and reads no byte outside them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <utils/String8.h>

namespace android {
namespace maptext __attribute__((visibility("hidden"))) {

// White space as the C locale has it, whatever the process locale: ' ',
// '\t', '\n', '\v', '\f', '\r'. Bytes from 0x80 up are never white space.
inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The decimal digits '0' to '9'.
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The first byte of [begin, end) that is not white space, or `end`.
inline const char* skipSpace(const char* begin, const char* end) {
    while (begin != end && isSpace(*begin)) ++begin;
    return begin;
}

// The first `byte` in [begin, end), or null when there is none.
inline const char* findFirst(const char* begin, const char* end, char byte) {
    // The byte looked for is usually a few bytes away: the first 16 bytes are
    // looked at eight at a time here, the rest by memchr.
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

// The last `byte` in [begin, end), or null when there is none.
inline const char* findLast(const char* begin, const char* end, char byte) {
    for (const char* p = end; p != begin;) {
        if (*--p == byte) return p;
    }
    return nullptr;
}

// The end of `text` read as a terminated text: its first zero byte, or the
// end of its bytes when it holds none.
inline const char* textEnd(const String8& text) {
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

// The ']' that closes the '[' at `open` (which must be below `end`): each
// '[' after it counts one deeper, each ']' one shallower, and the ']' that
// brings the depth back to zero closes it. Null when the brackets do not
// close before `end`.
inline const char* matchingBracket(const char* open, const char* end) {
    size_t depth = 1;
    for (const char* p = open + 1; p != end; ++p) {
        if (*p == '[') {
            ++depth;
        } else if (*p == ']' && --depth == 0) {
            return p;
        }
    }
    return nullptr;
}

// Whether the brackets of a text read in pieces balance: scanning the pieces
// in order, the depth ('[' one deeper, ']' one shallower) never goes below
// zero and is zero after the last piece. A text that balances ends where a
// bracket scan started before it expects: it can neither close a '[' opened
// before it nor leave one open after it.
class BracketBalance {
public:
    // Scans the piece [begin, end).
    void scan(const char* begin, const char* end) {
        for (const char* p = begin; p != end; ++p) {
            if (*p == '[') {
                ++mDepth;
            } else if (*p == ']') {
                if (mDepth == 0) {
                    mBelowZero = true;
                } else {
                    --mDepth;
                }
            }
        }
    }
    bool balances() const { return !mBelowZero && mDepth == 0; }

private:
    size_t mDepth = 0;
    bool mBelowZero = false;
};

// Whether the brackets of [begin, end) balance (BracketBalance). Most texts
// hold no '[': they balance when they hold no ']' either.
inline bool bracketsBalance(const char* begin, const char* end) {
    const char* const open = findFirst(begin, end, '[');
    if (open == nullptr) return findFirst(begin, end, ']') == nullptr;
    if (findFirst(begin, open, ']') != nullptr) return false;
    BracketBalance balance;
    balance.scan(open, end);
    return balance.balances();
}

// The number of `byte` in [begin, end).
inline size_t countByte(const char* begin, const char* end, char byte) {
    return static_cast<size_t>(std::count(begin, end, byte));
}

}  // namespace maptext
}  // namespace android
