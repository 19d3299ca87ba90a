/*
 * Moves a text buffer's bytes to a larger heap block when room runs out.
 */
#include "FlattenableMap/internal/TextBuffer.h"

#include <cstring>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

void TextBuffer::grow(size_t needed) {
    const size_t size = static_cast<size_t>(mEnd - mBegin);
    size_t capacity = 2 * static_cast<size_t>(mLimit - mBegin);
    // With 256 bytes full and 300 needed, doubling frees only 256, so capacity becomes 556.
    if (capacity - size < needed) capacity = size + needed;
    const bool inlineBytes = mBegin == mInline;
    // The inline array is not heap memory: null makes realloc allocate afresh, and memcpy fills
    // it.
    char* const bytes = static_cast<char*>(std::realloc(inlineBytes ? nullptr : mBegin, capacity));
    if (bytes == nullptr) std::abort();
    if (inlineBytes) std::memcpy(bytes, mInline, size);
    mBegin = bytes;
    mEnd = bytes + size;
    mLimit = bytes + capacity;
}

}  // namespace maptext
}  // namespace android
