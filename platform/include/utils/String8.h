// String8: an 8-bit byte string with value semantics.
//
// The content is a run of bytes (zero bytes allowed) followed by one
// terminating zero byte, so c_str() is always a readable C text. Texts of up
// to kInlineCapacity bytes live inside the object; longer ones on the heap.
// A copy never shares storage with its source: writing into the bytes behind
// one string's c_str() never changes another string.
//
// Host additions, which the platform's String8 lacks, are marked as such and
// hidden when RIVO_PLATFORM_API_ONLY is defined; so is the implicit
// conversion from const char* (explicit on the platform).
#pragma once

#include <sys/types.h>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <utils/Errors.h>

namespace android {
// The stand-in's own symbols: see <rivo_standin/config.h>.
inline namespace rivo_standin {

class String16;

class String8 {
    // Longest text kept inside the object without a heap allocation.
    static constexpr size_t kInlineBytes = 15;

public:
#ifndef RIVO_PLATFORM_API_ONLY
    // Host addition: the longest text kept inside the object without a heap
    // allocation.
    static constexpr size_t kInlineCapacity = kInlineBytes;
#endif

    String8() noexcept { initEmpty(); }
    // Copies the terminated text `text`; a null pointer gives the empty string.
    // Implicit on the host only: with RIVO_PLATFORM_API_ONLY it is explicit,
    // as on the platform.
#ifdef RIVO_PLATFORM_API_ONLY
    explicit
#endif
        String8(const char* text);  // NOLINT
    // Copies exactly `length` bytes from `text`, zero bytes included.
    String8(const char* text, size_t length) { initFrom(text, length); }
    // Converts UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
    explicit String8(const String16& text);
    String8(const String8& other);
    String8(String8&& other) noexcept { moveFrom(other); }
    ~String8() {
        if (!isInline()) std::free(mData);
    }

    String8& operator=(const String8& other);
    String8& operator=(String8&& other) noexcept;
    String8& operator=(const char* text);

    // The bytes, followed by a terminating zero byte; never null.
    const char* c_str() const noexcept { return mData; }
    // Older name of c_str().
    const char* string() const noexcept { return mData; }
    // c_str(), implicitly (as the platform's String8 converts): a String8
    // passes where a const char* is asked for, and reads there up to its
    // first zero byte.
    operator const char*() const noexcept { return mData; }  // NOLINT
    // Number of bytes, the terminator not counted.
    size_t length() const noexcept { return mLength; }
    size_t size() const noexcept { return mLength; }
    size_t bytes() const noexcept { return mLength; }
    bool isEmpty() const noexcept { return mLength == 0; }

    // Index of the first occurrence of the terminated text `other` at or
    // after `start`, looked for only up to the first zero byte at or after
    // `start` (the string read as a C text from there); -1 when there is
    // none, and whenever start >= length(). So the empty text is found at any
    // `start` below length(), and never in the empty string.
    ssize_t find(const char* other, size_t start = 0) const;
    // Whether find(other) finds it.
    bool contains(const char* other) const { return find(other) >= 0; }

    // Replace the content. Sources may lie inside this string's own bytes.
    // (As on the platform, the String8 form returns nothing.)
    void setTo(const String8& other);
    status_t setTo(const char* text);
    status_t setTo(const char* text, size_t length);

    // Add to the end. Sources may lie inside this string's own bytes.
    status_t append(const String8& other);
    status_t append(const char* text);
    status_t append(const char* text, size_t length);
    // append(), then this string; + gives a new string. All bytes of a
    // String8 operand are added, zero bytes included.
    String8& operator+=(const String8& other) {
        append(other);
        return *this;
    }
    String8& operator+=(const char* text) {
        append(text);
        return *this;
    }
    String8 operator+(const String8& other) const {
        String8 sum(*this);
        sum.append(other);
        return sum;
    }
    String8 operator+(const char* text) const {
        String8 sum(*this);
        sum.append(text);
        return sum;
    }

    // Removes every occurrence of the terminated text `other` that find()
    // sees from the start (none past the first zero byte), left to right,
    // without overlap. Returns whether one was removed; the empty text
    // removes nothing.
    bool removeAll(const char* other);
    // Change the ASCII letters A-Z to a-z (toLower) or a-z to A-Z (toUpper),
    // over all bytes; other bytes stay.
    void toLower();
    void toUpper();

    // printf-formatted text. Arguments may point into this string's own
    // bytes. A failed format leaves the string unchanged and returns an error.
    static String8 format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static String8 formatV(const char* fmt, va_list args);
    status_t appendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    status_t appendFormatV(const char* fmt, va_list args);

    // Makes the string empty; keeps heap storage for reuse.
    void clear() noexcept;
#ifndef RIVO_PLATFORM_API_ONLY
    // Host addition. Ensures room for `capacity` bytes without reallocation.
    void reserve(size_t capacity);
#endif

    // Writable bytes of this string's own, room for `size` bytes and a
    // terminator; the content up to `size` bytes is kept. No other string
    // sees what is written there. Null when the memory cannot be had.
    char* lockBuffer(size_t size);
    // Ends writing: the length becomes that of the terminated text now in the
    // bytes (unlockBuffer()) or exactly `size` (unlockBuffer(size)), and a
    // terminator is written after it.
    void unlockBuffer();
    status_t unlockBuffer(size_t size);

    // Compares the bytes as unsigned values; a string that is the beginning
    // of another comes first (the order of strcmp for texts without zero
    // bytes). Returns <0, 0 or >0.
    int compare(const String8& other) const noexcept {
        const size_t common = mLength < other.mLength ? mLength : other.mLength;
        // Eight bytes at a time up to the first word that differs, then
        // byte by byte: short texts need no library call.
        size_t i = 0;
        for (; i + sizeof(uint64_t) <= common; i += sizeof(uint64_t)) {
            uint64_t x;
            uint64_t y;
            std::memcpy(&x, mData + i, sizeof x);
            std::memcpy(&y, other.mData + i, sizeof y);
            if (x != y) break;
        }
        for (; i < common; ++i) {
            const unsigned char a = static_cast<unsigned char>(mData[i]);
            const unsigned char b = static_cast<unsigned char>(other.mData[i]);
            if (a != b) return a < b ? -1 : 1;
        }
        return mLength < other.mLength ? -1 : (mLength > other.mLength ? 1 : 0);
    }

    bool operator==(const String8& o) const noexcept {
        return mLength == o.mLength && std::memcmp(mData, o.mData, mLength) == 0;
    }
    bool operator!=(const String8& o) const noexcept { return !(*this == o); }
    bool operator<(const String8& o) const noexcept { return compare(o) < 0; }
    bool operator<=(const String8& o) const noexcept { return compare(o) <= 0; }
    bool operator>(const String8& o) const noexcept { return compare(o) > 0; }
    bool operator>=(const String8& o) const noexcept { return compare(o) >= 0; }
    bool operator==(const char* o) const noexcept { return std::strcmp(mData, o) == 0; }
    bool operator!=(const char* o) const noexcept { return !(*this == o); }

private:
    bool isInline() const noexcept { return mData == mStore.inlineBytes; }
    void initEmpty() noexcept {
        mData = mStore.inlineBytes;
        mLength = 0;
        mStore.inlineBytes[0] = '\0';
    }
    // Short texts are copied here; longer ones by initOnHeap().
    void initFrom(const char* text, size_t length) {
        if (length > kInlineBytes) {
            initOnHeap(text, length);
            return;
        }
        mData = mStore.inlineBytes;
        if (length != 0) std::memcpy(mData, text, length);
        mData[length] = '\0';
        mLength = length;
    }
    void initOnHeap(const char* text, size_t length);
    size_t capacity() const noexcept { return isInline() ? kInlineBytes : mStore.heapCapacity; }
    // Grows the storage to hold at least `needed` bytes, keeping the content.
    void grow(size_t needed);
    void moveFrom(String8& other) noexcept {
        mLength = other.mLength;
        if (other.isInline()) {
            mData = mStore.inlineBytes;
            std::memcpy(mStore.inlineBytes, other.mStore.inlineBytes, sizeof mStore.inlineBytes);
        } else {
            mData = other.mData;
            mStore.heapCapacity = other.mStore.heapCapacity;
        }
        other.initEmpty();
    }

    char* mData;
    size_t mLength;
    union Store {
        size_t heapCapacity;  // when mData is on the heap: usable bytes
        char inlineBytes[kInlineBytes + 1];
    } mStore;
};

}  // namespace rivo_standin
}  // namespace android
