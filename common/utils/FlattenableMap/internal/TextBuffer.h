// The buffer map and value texts are written into, and the writing of the
// pieces every text is made of: bytes, integers, floats, terminated texts.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <utils/String8.h>

#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/FloatText.h"

namespace android {
namespace maptext __attribute__((visibility("hidden"))) {

// Copies `length` bytes from `from` to `to`, which do not overlap; short
// copies, the most common, in two overlapping moves of a fixed size instead
// of a call. Neither move reads or writes outside the `length` bytes.
inline void copyBytes(char* to, const char* from, size_t length) {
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

// A growing byte buffer: it grows geometrically, and small appends need no
// call. Out of memory ends the process, as on the platform.
class TextBuffer {
public:
    // An empty buffer with room for `capacity` bytes (at least 64).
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

private:
    // Doubles the capacity, or makes room for `needed` more bytes if that is more.
    void grow(size_t needed);

    char* mBegin = nullptr;
    char* mEnd = nullptr;
    char* mLimit = nullptr;
};

// `value` in signed decimal, as printf's "%d" / "%lld" write it.
template <typename Integer>
void appendInteger(TextBuffer& out, Integer value) {
    constexpr size_t kMaxDigits = 24;
    char* const room = out.room(kMaxDigits);
    out.commit(std::to_chars(room, room + kMaxDigits, value).ptr);
}

// `value` as printf's "%g" writes the float widened to double (FloatText.h).
inline void appendFloat(TextBuffer& out, float value) {
    out.commit(writeGeneralFloat(out.room(kMaxFloatTextLength), value));
}

// The bytes of `text` up to its first zero byte, as "%s" writes them.
inline void appendCText(TextBuffer& out, const String8& text) {
    out.append(text.c_str(), static_cast<size_t>(textEnd(text) - text.c_str()));
}

}  // namespace maptext
}  // namespace android
