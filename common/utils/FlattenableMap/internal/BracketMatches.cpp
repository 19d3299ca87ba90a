#include "FlattenableMap/internal/BracketMatches.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

BracketMatches::BracketMatches(const char* begin, const char* end)
    : mBegin(begin), mCloses(new size_t[countByte(begin, end, '[')]), mCounted(begin) {
    // While a '[' is open its slot links to the one open below it (kNone for
    // none); once closed it holds its ']'.
    size_t open = kNone;  // the innermost '[' still open
    size_t next = 0;      // the next '[' met
    for (const char* p = begin; p != end; ++p) {
        if (*p == '[') {
            mCloses[next] = open;
            open = next++;
        } else if (*p == ']' && open != kNone) {
            const size_t below = mCloses[open];
            mCloses[open] = static_cast<size_t>(p - begin);
            open = below;
        }
    }
    while (open != kNone) {
        const size_t below = mCloses[open];
        mCloses[open] = kNone;
        open = below;
    }
}

}  // namespace maptext
}  // namespace android
