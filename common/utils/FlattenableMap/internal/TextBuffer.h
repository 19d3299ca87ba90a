// The buffer map and value texts are written into, and the writing of the
// pieces every text is made of: bytes, integers, floats, terminated texts.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

#include <utils/String8.h>

#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/FloatText.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// Copies `length` bytes from `from` to `to`, which do not overlap; copies of
// up to 32 bytes, the most common (keys, strings), in two overlapping moves
// of a fixed size instead of a call. Neither move reads or writes outside the
// `length` bytes.
inline void copyBytes(char* to, const char* from, size_t length) {
    if (length > 16 && length <= 32) {
        std::memcpy(to, from, 16);
        std::memcpy(to + length - 16, from + length - 16, 16);
    } else if (length >= 8 && length <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + length - 8, from + length - 8, 8);
    } else if (length >= 4 && length < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + length - 4, from + length - 4, 4);
    } else {
        std::memcpy(to, from, length);
    }
}

// Copies the bytes of [from, from + length) up to their first zero byte (a
// terminated text's bytes, as "%s" writes them) to `to`, which has room for
// `length` bytes, and returns the number of bytes of the text: one pass
// instead of a search for the zero and then a copy. It reads and writes only
// within the `length` bytes; bytes after the text's end may be written.
inline size_t copyTextBytes(char* to, const char* from, size_t length) {
    // Long texts by the C library's search and copy.
    constexpr size_t kShortText = 32;
    if (length > kShortText) {
        const size_t kept = strnlen(from, length);
        std::memcpy(to, from, kept);
        return kept;
    }
#if MAPTEXT_WORD_SCANS
    // Eight to sixteen bytes, the most common, as two words of eight
    // (overlapping) when neither holds a zero byte: the end is then the
    // length, not a position found in the bytes.
    if (length >= 8 && length <= 16) {
        const uint64_t head = words::load(from);
        const uint64_t tail = words::load(from + length - 8);
        if (!words::holdsZeroByte(head) && !words::holdsZeroByte(tail)) {
            std::memcpy(to, &head, sizeof head);
            std::memcpy(to + length - 8, &tail, sizeof tail);
            return length;
        }
    }
    if (length >= 8) {
        size_t done = 0;
        for (; length - done > 8; done += 8) {
            const uint64_t word = words::load(from + done);
            std::memcpy(to + done, &word, sizeof word);
            const uint64_t zeros = words::equalBytes(word, 0);
            if (zeros != 0) return done + words::firstMarked(zeros);
        }
        // The last eight bytes, which may overlap those before (which hold no
        // zero byte).
        const size_t last = length - 8;
        const uint64_t word = words::load(from + last);
        std::memcpy(to + last, &word, sizeof word);
        const uint64_t zeros = words::equalBytes(word, 0);
        return zeros != 0 ? last + words::firstMarked(zeros) : length;
    }
#endif
    // Four to seven bytes as two words of four (overlapping), when neither
    // holds a zero byte.
    if (length >= 4 && length < 8) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + length - 4, sizeof tail);
        if (!words::holdsZeroByte(head) && !words::holdsZeroByte(tail)) {
            std::memcpy(to, &head, sizeof head);
            std::memcpy(to + length - 4, &tail, sizeof tail);
            return length;
        }
    }
    size_t kept = 0;
    while (kept != length && from[kept] != '\0') ++kept;
    copyBytes(to, from, kept);
    return kept;
}

// A growing byte buffer: it grows geometrically, and small appends need no
// call. The first kInlineCapacity bytes are the buffer's own, so the text of
// a small map or of a value needs no allocation. Out of memory ends the
// process, as on the platform.
//
// A buffer made kForText writes a text that needs kInPlaceCapacity bytes or
// more straight into the bytes of the String8 that takeText() returns
// (String8::lockBuffer()), so that no copy is made at the end; a shorter
// text stays in the buffer's bytes and takeText() copies it, which costs less
// than taking and then shrinking a string's storage.
class TextBuffer {
public:
    static constexpr size_t kInlineCapacity = 256;
    static constexpr size_t kInPlaceCapacity = 4096;

    enum Use { kForBytes, kForText };

    // An empty buffer with room for `capacity` bytes (at least
    // kInlineCapacity); takeText() may be called on it once when `use` is
    // kForText.
    explicit TextBuffer(size_t capacity, Use use = kForBytes) : mForText(use == kForText) {
        if (capacity > kInlineCapacity) grow(capacity);
    }
    // The same, with the `size` bytes at `first` (which outlive the buffer)
    // in place of its own kInlineCapacity bytes: a caller that is not nested
    // in another write gives a larger block of its stack.
    TextBuffer(char* first, size_t size, size_t capacity, Use use)
        : mBegin(first),
          mEnd(first),
          mLimit(first + size),
          mFirst(first),
          mForText(use == kForText) {
        if (capacity > size) grow(capacity);
    }
    ~TextBuffer() {
        if (mInText) {
            releaseText();
        } else if (mBegin != mFirst) {
            std::free(mBegin);
        }
    }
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
    // At least `length` writable bytes at the end; commit() takes the ones
    // written, up to the given end.
    char* room(size_t length) {
        if (length > static_cast<size_t>(mLimit - mEnd)) grow(length);
        return mEnd;
    }
    void commit(char* end) { mEnd = end; }

    // The bytes written so far: [data(), data() + size()).
    const char* data() const { return mBegin; }
    size_t size() const { return static_cast<size_t>(mEnd - mBegin); }
    // Drops the bytes written after the first `size` (at most size()).
    void truncate(size_t size) { mEnd = mBegin + size; }

    // The bytes written so far.
    String8 toString8() const { return String8(mBegin, static_cast<size_t>(mEnd - mBegin)); }

    // For a buffer made kForText: the bytes written so far, without a copy
    // when they are in a string's bytes already. Called once, after the last
    // append.
    String8 takeText() { return mInText ? takeLockedText() : toString8(); }

private:
    // Doubles the capacity, or makes room for `needed` more bytes if that is
    // more; for a buffer made kForText, in the text's bytes from
    // kInPlaceCapacity on.
    void grow(size_t needed);
    // Moves the bytes into the text's storage, made `capacity` bytes.
    void growInText(size_t capacity);
    // Ends writing into the text's bytes: its length becomes size().
    void releaseText();
    // takeText() when the bytes are the text's.
    String8 takeLockedText();

    char* mBegin = mInline;
    char* mEnd = mInline;
    char* mLimit = mInline + kInlineCapacity;
    char* const mFirst = mInline;  // the bytes that are not the heap's
    const bool mForText;
    bool mInText = false;          // the bytes are mText's, taken by lockBuffer()
    std::optional<String8> mText;  // made when the bytes move into it
    char mInline[kInlineCapacity];
};

namespace decimal {

// "00", "01", ..., "99": two digits at a time.
struct DigitPairs {
    char bytes[200];
};
constexpr DigitPairs digitPairs() {
    DigitPairs pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs.bytes[2 * i] = static_cast<char>('0' + i / 10);
        pairs.bytes[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
inline constexpr DigitPairs kDigitPairs = digitPairs();

// Writes the nine digits of `value` (below 10^9), leading zeros included,
// and returns their end.
inline char* writeNineDigits(char* to, uint32_t value) {
    const uint32_t rest = value % 100000000;
    const uint32_t high = rest / 10000;
    const uint32_t low = rest % 10000;
    to[0] = static_cast<char>('0' + value / 100000000);
    std::memcpy(to + 1, kDigitPairs.bytes + 2 * (high / 100), 2);
    std::memcpy(to + 3, kDigitPairs.bytes + 2 * (high % 100), 2);
    std::memcpy(to + 5, kDigitPairs.bytes + 2 * (low / 100), 2);
    std::memcpy(to + 7, kDigitPairs.bytes + 2 * (low % 100), 2);
    return to + 9;
}

// The number of decimal digits of `value` (1 for 0).
inline size_t digitCount(uint32_t value) {
    if (value < 100000) {
        if (value < 100) return value < 10 ? 1 : 2;
        if (value < 1000) return 3;
        return value < 10000 ? 4 : 5;
    }
    if (value < 10000000) return value < 1000000 ? 6 : 7;
    if (value < 100000000) return 8;
    return value < 1000000000 ? 9 : 10;
}

// Writes the digits of `value`, without leading zeros (one "0" for 0), and
// returns their end: from the last two on, two at a time.
inline char* writeDigits(char* to, uint32_t value) {
    char* const end = to + digitCount(value);
    char* p = end;
    while (value >= 100) {
        const uint32_t pair = value % 100;
        value /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs.bytes + 2 * pair, 2);
    }
    if (value >= 10) {
        std::memcpy(p - 2, kDigitPairs.bytes + 2 * value, 2);
    } else {
        p[-1] = static_cast<char>('0' + value);
    }
    return end;
}

}  // namespace decimal

// The most bytes writeInteger() writes.
inline constexpr size_t kMaxIntegerTextLength = 20;

// Writes `value` in signed decimal, as printf's "%d" / "%lld" write it, at
// `to`, which has room for kMaxIntegerTextLength bytes, and returns the end.
template <typename Integer>
char* writeInteger(char* to, Integer value) {
    if constexpr (sizeof(Integer) <= sizeof(uint32_t)) {
        uint32_t magnitude = static_cast<uint32_t>(value);
        if constexpr (std::is_signed_v<Integer>) {
            if (value < 0) {
                *to++ = '-';
                magnitude = uint32_t{0} - magnitude;
            }
        }
        return decimal::writeDigits(to, magnitude);
    } else {
        // Magnitudes of more than 32 bits are cut into nine-digit chunks, so
        // that at most two divisions are of 64-bit values (on 32-bit ARM each
        // is a library call) and the digits are written in 32-bit arithmetic.
        using Unsigned = std::make_unsigned_t<Integer>;
        Unsigned magnitude = static_cast<Unsigned>(value);
        if (value < 0) {
            *to++ = '-';
            magnitude = Unsigned{0} - magnitude;
        }
        constexpr uint32_t kChunk = 1000000000;
        if (magnitude <= UINT32_MAX)
            return decimal::writeDigits(to, static_cast<uint32_t>(magnitude));
        const uint64_t high = magnitude / kChunk;
        const uint32_t low = static_cast<uint32_t>(magnitude - high * kChunk);
        if (high <= UINT32_MAX) {
            to = decimal::writeDigits(to, static_cast<uint32_t>(high));
        } else {
            const uint64_t top = high / kChunk;  // below 19
            to = decimal::writeDigits(to, static_cast<uint32_t>(top));
            to = decimal::writeNineDigits(to, static_cast<uint32_t>(high - top * kChunk));
        }
        return decimal::writeNineDigits(to, low);
    }
}

// `value` in signed decimal, as printf's "%d" / "%lld" write it.
template <typename Integer>
void appendInteger(TextBuffer& out, Integer value) {
    out.commit(writeInteger(out.room(kMaxIntegerTextLength), value));
}

// `value` as printf's "%g" writes the float widened to double (FloatText.h).
inline void appendFloat(TextBuffer& out, float value) {
    out.commit(writeGeneralFloat(out.room(kMaxFloatTextLength), value));
}

// The bytes of `text` up to its first zero byte, as "%s" writes them.
inline void appendCText(TextBuffer& out, const String8& text) {
    const size_t length = text.length();  // a call on the platform: asked once
    char* const to = out.room(length);
    out.commit(to + copyTextBytes(to, text.c_str(), length));
}

}  // namespace maptext
}  // namespace android
