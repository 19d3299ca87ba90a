#include "FlattenableMap/internal/TextBuffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

void TextBuffer::grow(size_t needed) {
    const size_t size = static_cast<size_t>(mEnd - mBegin);
    size_t capacity = 2 * static_cast<size_t>(mLimit - mBegin);
    if (capacity - size < needed) capacity = size + needed;
    if (mForText && capacity >= kInPlaceCapacity) {
        growInText(capacity);
        return;
    }
    const bool firstBytes = mBegin == mFirst;
    char* const bytes = static_cast<char*>(std::realloc(firstBytes ? nullptr : mBegin, capacity));
    if (bytes == nullptr) std::abort();
    if (firstBytes) std::memcpy(bytes, mFirst, size);
    mBegin = bytes;
    mEnd = bytes + size;
    mLimit = bytes + capacity;
}

// lockBuffer(n) keeps the string's bytes up to its length, which the
// bytes written are made first.
void TextBuffer::growInText(size_t capacity) {
    const size_t size = static_cast<size_t>(mEnd - mBegin);
    if (mInText) {
        releaseText();
    } else {
        mText.emplace();
    }
    char* const bytes = mText->lockBuffer(capacity);
    if (bytes == nullptr) std::abort();
    if (!mInText) {
        std::memcpy(bytes, mBegin, size);
        if (mBegin != mFirst) std::free(mBegin);
        mInText = true;
    }
    mBegin = bytes;
    mEnd = bytes + size;
    mLimit = bytes + capacity;
}

// lockBuffer(n) gives room for n bytes and a terminator, so mEnd (at most
// mLimit) is within it. The terminator is written here: the platform's
// unlockBuffer(n) writes none when n is the length lockBuffer() made.
void TextBuffer::releaseText() {
    *mEnd = '\0';
    mText->unlockBuffer(static_cast<size_t>(mEnd - mBegin));
}

String8 TextBuffer::takeLockedText() {
    releaseText();
    mInText = false;
    mBegin = mEnd = mLimit = mFirst;
    return std::move(*mText);
}

}  // namespace maptext
}  // namespace android
