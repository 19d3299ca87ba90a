// Byte scanning of map and value texts: the C-locale white space and digit
// rules, finding a byte from either end, the end of a terminated text, the
// bracket-depth scan and counting separators. Every function takes explicit
// bounds [begin, end) and reads no byte outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <utils/String8.h>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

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

// Scans a word at a time: eight bytes loaded with memcpy (any alignment) and
// examined with integer arithmetic only, on little-endian hosts, where the
// byte at the lowest address is the lowest byte of the word. Other hosts take
// the byte loops that follow each word loop.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define MAPTEXT_WORD_SCANS 1
#else
#define MAPTEXT_WORD_SCANS 0
#endif

namespace words {

inline constexpr uint64_t kOnes = 0x0101010101010101u;
inline constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;

// The eight bytes at `p`.
inline uint64_t load(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// `byte` in every byte of a word.
inline uint64_t broadcast(char byte) { return kOnes * static_cast<unsigned char>(byte); }

// The high bit of each byte of `word` that equals the byte of `pattern`
// (a broadcast()) at its place, and no other bit.
inline uint64_t equalBytes(uint64_t word, uint64_t pattern) {
    const uint64_t x = word ^ pattern;  // zero bytes where they are equal
    // A byte's high bit is set by ((x & 0x7F) + 0x7F) | x unless it is zero;
    // no carry crosses into the next byte.
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// The number of marks equalBytes() set: the marks, moved to the low bit of
// each byte, summed into the top byte by one multiplication (no popcount
// instruction needed).
inline size_t countMarks(uint64_t marks) {
    return static_cast<size_t>(((marks >> 7) * kOnes) >> 56);
}

// The index (0 to 7) of the lowest and of the highest byte marked; `marks`
// must not be 0. (The count is taken as unsigned, which needs no widening
// of its sign.)
inline size_t firstMarked(uint64_t marks) {
    return static_cast<unsigned>(__builtin_ctzll(marks)) / 8;
}
inline size_t lastMarked(uint64_t marks) {
    return static_cast<size_t>(63 - __builtin_clzll(marks)) / 8;
}

// Whether a byte of `word` (of any width, in any byte order) is zero.
// (x - 1) & ~x sets a byte's high bit only when the byte is zero or a borrow
// from a zero byte below reaches it, so some high bit is set exactly when
// some byte is zero.
template <typename Word>
inline bool holdsZeroByte(Word word) {
    constexpr Word kOnes = static_cast<Word>(0x0101010101010101u);
    constexpr Word kHighs = static_cast<Word>(0x8080808080808080u);
    return ((word - kOnes) & ~word & kHighs) != 0;
}

}  // namespace words

// The first `byte` in [begin, end), or null when there is none.
inline const char* findFirst(const char* begin, const char* end, char byte) {
    // The byte looked for is usually a few bytes away: the first 16 bytes are
    // looked at eight at a time here, the rest by memchr.
#if MAPTEXT_WORD_SCANS
    const uint64_t pattern = words::broadcast(byte);
    for (int i = 0; i < 2 && end - begin >= 8; ++i, begin += 8) {
        const uint64_t marks = words::equalBytes(words::load(begin), pattern);
        if (marks != 0) return begin + words::firstMarked(marks);
    }
#endif
    return static_cast<const char*>(std::memchr(begin, byte, static_cast<size_t>(end - begin)));
}

// What findSeparatorThenTerminator() finds in a text.
struct SeparatorAndTerminator {
    // The first separator, or null when there is none.
    const char* separator;
    // The first terminator after the separator, or null when there is none
    // or it was not looked for.
    const char* terminator;
    // Whether the terminator was looked for: false when there is no
    // separator, or the byte after it is the `stop` byte.
    bool terminatorSought;
};

// The first `separator` in [begin, end) and, unless the byte after it is
// `stop`, the first `terminator` after it (what findFirst(separator + 1,
// end, terminator) finds), looked for in the words already loaded for the
// separator before the search goes on.
inline SeparatorAndTerminator findSeparatorThenTerminator(const char* begin, const char* end,
                                                          char separator, char terminator,
                                                          char stop) {
    SeparatorAndTerminator found{nullptr, nullptr, false};
    const char* p = begin;
#if MAPTEXT_WORD_SCANS
    // As findFirst: the first 16 bytes eight at a time, the rest by memchr.
    const uint64_t separators = words::broadcast(separator);
    for (int i = 0; i < 2 && end - p >= 8; ++i, p += 8) {
        const uint64_t word = words::load(p);
        const uint64_t marks = words::equalBytes(word, separators);
        if (marks == 0) continue;
        const size_t at = words::firstMarked(marks);
        found.separator = p + at;
        if (found.separator + 1 != end && found.separator[1] == stop) return found;
        found.terminatorSought = true;
        // The terminators of this word in the bytes after the separator.
        const uint64_t after =
            words::equalBytes(word, words::broadcast(terminator)) & (~uint64_t{0} << (at * 8) << 8);
        found.terminator =
            after != 0 ? p + words::firstMarked(after) : findFirst(p + 8, end, terminator);
        return found;
    }
#endif
    found.separator =
        static_cast<const char*>(std::memchr(p, separator, static_cast<size_t>(end - p)));
    if (found.separator == nullptr) return found;
    if (found.separator + 1 != end && found.separator[1] == stop) return found;
    found.terminatorSought = true;
    found.terminator = findFirst(found.separator + 1, end, terminator);
    return found;
}

// The last `byte` in [begin, end), or null when there is none.
inline const char* findLast(const char* begin, const char* end, char byte) {
    const char* p = end;
#if MAPTEXT_WORD_SCANS
    const uint64_t pattern = words::broadcast(byte);
    for (; p - begin >= 8; p -= 8) {
        const uint64_t marks = words::equalBytes(words::load(p - 8), pattern);
        if (marks != 0) return p - 8 + words::lastMarked(marks);
    }
#endif
    while (p != begin) {
        if (*--p == byte) return p;
    }
    return nullptr;
}

// The end of `text` read as a terminated text: its first zero byte, or the
// end of its bytes when it holds none.
inline const char* textEnd(const String8& text) {
    // The length is asked once: the platform's String8 answers through a call.
    const size_t length = text.length();
    const char* const begin = text.c_str();
    const char* const end = begin + length;
    // Short texts, the most common, are scanned here rather than by a call.
    constexpr size_t kShortText = 16;
    if (length > kShortText) {
        return begin + strnlen(begin, length);
    }
#if MAPTEXT_WORD_SCANS
    if (length >= 8) {
        // Two words, overlapping, cover the 8 to 16 bytes; the first zero
        // of the second is the first of all when the first holds none.
        const uint64_t head = words::equalBytes(words::load(begin), 0);
        if (head != 0) return begin + words::firstMarked(head);
        const uint64_t tail = words::equalBytes(words::load(end - 8), 0);
        return tail != 0 ? end - 8 + words::firstMarked(tail) : end;
    }
#endif
    const char* p = begin;
    while (p != end && *p != '\0') ++p;
    return p;
}

// The ']' that closes the '[' at `open` (which must be below `end`): each
// '[' after it counts one deeper, each ']' one shallower, and the ']' that
// brings the depth back to zero closes it. Null when the brackets do not
// close before `end`.
inline const char* matchingBracket(const char* open, const char* end) {
    // Most arrays hold no '[': their first ']' closes them, found by two
    // searches instead of the depth scan (memchr at once: an array is
    // seldom a few bytes long).
    const auto find = [](const char* begin, const char* stop, char byte) {
        return static_cast<const char*>(
            std::memchr(begin, byte, static_cast<size_t>(stop - begin)));
    };
    const char* const firstClose = find(open + 1, end, ']');
    if (firstClose == nullptr) return nullptr;
    if (find(open + 1, firstClose, '[') == nullptr) return firstClose;
    size_t depth = 1;
    const char* p = open + 1;
#if MAPTEXT_WORD_SCANS
    const uint64_t opening = words::broadcast('[');
    const uint64_t closing = words::broadcast(']');
    for (; end - p >= 8; p += 8) {
        const uint64_t word = words::load(p);
        const uint64_t opens = words::equalBytes(word, opening);
        const uint64_t closes = words::equalBytes(word, closing);
        const size_t closeCount = words::countMarks(closes);
        // Fewer ']' than the depth: none of them can close, the word is
        // passed whole.
        if (closeCount < depth) {
            depth = depth + words::countMarks(opens) - closeCount;
            continue;
        }
        for (uint64_t marks = opens | closes; marks != 0; marks &= marks - 1) {
            const size_t at = words::firstMarked(marks);
            if (p[at] == '[') {
                ++depth;
            } else if (--depth == 0) {
                return p + at;
            }
        }
    }
#endif
    for (; p != end; ++p) {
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
    size_t count = 0;
    const char* p = begin;
#if MAPTEXT_WORD_SCANS
    const uint64_t pattern = words::broadcast(byte);
    for (; end - p >= 8; p += 8) {
        count += words::countMarks(words::equalBytes(words::load(p), pattern));
    }
#endif
    for (; p != end; ++p) count += *p == byte ? 1 : 0;
    return count;
}

}  // namespace maptext
}  // namespace android
