#include <utils/String8.h>

#include <cstdio>
#include <cstdlib>

#include <utils/String16.h>

namespace android {
inline namespace rivo_standin {
namespace {

// Out of memory ends the process, as it does on the platform.
[[noreturn]] void outOfMemory(size_t bytes) {
    std::fprintf(stderr, "String8: out of memory allocating %zu bytes\n", bytes);
    std::abort();
}

void* allocateOrDie(size_t bytes) {
    void* const p = std::malloc(bytes);
    if (p == nullptr) outOfMemory(bytes);
    return p;
}

}  // namespace

// Serves construction through initFrom(): mData is overwritten without freeing anything. The
// capacity leaves out the terminator's byte.
void String8::initOnHeap(const char* text, size_t length) {
    mData = static_cast<char*>(allocateOrDie(length + 1));
    mStore.heapCapacity = length;
    std::memcpy(mData, text, length);
    mData[length] = '\0';
    mLength = length;
}

String8::String8(const char* text) {
    if (text == nullptr) {
        initEmpty();
    } else {
        initFrom(text, std::strlen(text));
    }
}

String8::String8(const String8& other) { initFrom(other.mData, other.mLength); }

String8& String8::operator=(const String8& other) {
    if (this != &other) setTo(other.mData, other.mLength);
    return *this;
}

String8& String8::operator=(String8&& other) noexcept {
    if (this != &other) {
        // Freed before moveFrom() overwrites mData; without the self test this would free the very
        // bytes about to be taken.
        if (!isInline()) std::free(mData);
        moveFrom(other);
    }
    return *this;
}

String8& String8::operator=(const char* text) {
    setTo(text);
    return *this;
}

void String8::grow(size_t needed) {
    size_t cap = capacity();
    if (needed <= cap) return;
    // Doubling keeps repeated appends cheap, but a larger demand wins: from 15, a need of 16 gives
    // 30 and a need of 100 gives 100.
    size_t newCap = cap * 2;
    if (newCap < needed) newCap = needed;
    char* bytes;
    if (isInline()) {
        bytes = static_cast<char*>(allocateOrDie(newCap + 1));
        // The copy must come before the write to heapCapacity, which shares its bytes with
        // inlineBytes.
        std::memcpy(bytes, mStore.inlineBytes, mLength + 1);
    } else {
        bytes = static_cast<char*>(std::realloc(mData, newCap + 1));
        if (bytes == nullptr) outOfMemory(newCap + 1);
    }
    mData = bytes;
    mStore.heapCapacity = newCap;
}

void String8::reserve(size_t capacity) { grow(capacity); }

// A pointer taken earlier from c_str() may be stale after this, and mLength keeps its old value
// until unlockBuffer().
char* String8::lockBuffer(size_t size) {
    grow(size);
    return mData;
}

// Counts up to the first zero byte, so the writer must have put one inside the buffer.
void String8::unlockBuffer() { unlockBuffer(std::strlen(mData)); }

status_t String8::unlockBuffer(size_t size) {
    grow(size);
    mLength = size;
    mData[size] = '\0';
    return NO_ERROR;
}

void String8::clear() noexcept {
    mLength = 0;
    mData[0] = '\0';
}

ssize_t String8::find(const char* other, size_t start) const {
    if (start >= mLength) return -1;
    const size_t needleLength = std::strlen(other);
    if (needleLength == 0) return static_cast<ssize_t>(start);
    if (needleLength > mLength - start) return -1;
    const char* const first = mData + start;
    const char* const last = mData + mLength - needleLength;  // last possible start
    const char* p = first;
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, other[0], static_cast<size_t>(last - p) + 1));
        if (p == nullptr) return -1;
        if (std::memcmp(p, other, needleLength) == 0) {
            // The string is read as a C text from `start`: a zero byte before
            // the match ends it there (the needle itself holds none).
            if (std::memchr(first, '\0', static_cast<size_t>(p - first)) != nullptr) return -1;
            return p - mData;
        }
        ++p;
    }
    return -1;
}

bool String8::removeAll(const char* other) {
    const size_t needleLength = std::strlen(other);
    if (needleLength == 0) return false;
    ssize_t found = find(other);
    if (found < 0) return false;
    // Compacts in place: `to` trails `from`, the bytes between occurrences
    // move down once.
    size_t to = static_cast<size_t>(found);
    size_t from = to;
    while (found >= 0) {
        const size_t at = static_cast<size_t>(found);
        std::memmove(mData + to, mData + from, at - from);
        to += at - from;
        from = at + needleLength;
        found = find(other, from);
    }
    std::memmove(mData + to, mData + from, mLength - from);
    mLength = to + (mLength - from);
    mData[mLength] = '\0';
    return true;
}

void String8::toLower() {
    for (size_t i = 0; i < mLength; ++i) {
        if (mData[i] >= 'A' && mData[i] <= 'Z') mData[i] = static_cast<char>(mData[i] - 'A' + 'a');
    }
}

void String8::toUpper() {
    for (size_t i = 0; i < mLength; ++i) {
        if (mData[i] >= 'a' && mData[i] <= 'z') mData[i] = static_cast<char>(mData[i] - 'a' + 'A');
    }
}

void String8::setTo(const String8& other) {
    if (this != &other) setTo(other.mData, other.mLength);
}

status_t String8::setTo(const char* text) {
    if (text == nullptr) {
        clear();
        return OK;
    }
    return setTo(text, std::strlen(text));
}

status_t String8::setTo(const char* text, size_t length) {
    if (length <= capacity()) {
        // memmove: the source may lie inside our own bytes.
        if (length != 0) std::memmove(mData, text, length);
        mData[length] = '\0';
        mLength = length;
        return OK;
    }
    String8 copy(text, length);  // the source may be our own bytes
    *this = std::move(copy);
    return OK;
}

status_t String8::append(const String8& other) { return append(other.mData, other.mLength); }

status_t String8::append(const char* text) {
    if (text == nullptr) return OK;
    // The length is taken before the copy, which overwrites the terminator when text is this
    // string's own.
    return append(text, std::strlen(text));
}

status_t String8::append(const char* text, size_t length) {
    if (length == 0) return OK;
    const size_t needed = mLength + length;
    if (needed > capacity()) {
        // Keep the source alive across reallocation when it is our own bytes.
        if (text >= mData && text <= mData + mLength) {
            // grow() may move the bytes and free the old block, so the place is kept as an offset.
            const size_t offset = static_cast<size_t>(text - mData);
            grow(needed);
            text = mData + offset;
        } else {
            grow(needed);
        }
    }
    std::memmove(mData + mLength, text, length);
    mLength = needed;
    mData[mLength] = '\0';
    return OK;
}

String8 String8::format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    String8 result = formatV(fmt, args);
    va_end(args);
    return result;
}

String8 String8::formatV(const char* fmt, va_list args) {
    String8 result;
    // The status is dropped: a failed format gives the empty string.
    result.appendFormatV(fmt, args);
    return result;
}

status_t String8::appendFormat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    status_t status = appendFormatV(fmt, args);
    va_end(args);
    return status;
}

status_t String8::appendFormatV(const char* fmt, va_list args) {
    // The text is formatted apart from this string's bytes and then appended,
    // so an argument that points into them (s.appendFormat("%s", s.c_str()))
    // reads the text as it was. Short texts need no heap allocation.
    char small[256];
    va_list measure;
    // A va_list can be walked only once, so the first pass uses a copy and leaves args fresh for
    // the second.
    va_copy(measure, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, measure);
    va_end(measure);
    if (n < 0) return UNKNOWN_ERROR;
    const size_t added = static_cast<size_t>(n);
    // 255 bytes still fit beside the terminator; 256 go to the heap.
    if (added < sizeof small) return append(small, added);
    char* const large = static_cast<char*>(allocateOrDie(added + 1));
    std::vsnprintf(large, added + 1, fmt, args);
    const status_t status = append(large, added);
    std::free(large);
    return status;
}

}  // namespace rivo_standin
}  // namespace android
