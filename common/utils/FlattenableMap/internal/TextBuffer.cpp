#include "FlattenableMap/internal/TextBuffer.h"

#include <algorithm>

namespace android {
namespace maptext __attribute__((visibility("hidden"))) {

void TextBuffer::grow(size_t needed) {
    const size_t size = static_cast<size_t>(mEnd - mBegin);
    size_t capacity = std::max<size_t>(2 * static_cast<size_t>(mLimit - mBegin), 64);
    if (capacity - size < needed) capacity = size + needed;
    char* const bytes = static_cast<char*>(std::realloc(mBegin, capacity));
    if (bytes == nullptr) std::abort();
    mBegin = bytes;
    mEnd = bytes + size;
    mLimit = bytes + capacity;
}

}  // namespace maptext
}  // namespace android
