#include "FlattenableMap/internal/FormatTexts.h"

#include <algorithm>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

namespace {

// Writes one log line, `priority` and `format` with `args`, with this
// thread's FlattenNesting put aside.
template <typename... Args>
void writeLine(int priority, const char* format, Args... args) {
    const FlattenNesting saved = tFlattenNesting;
    tFlattenNesting = FlattenNesting();
    __android_log_print(priority, kLogTag, format, args...);
    tFlattenNesting = saved;
}

}  // namespace

void OutermostWrite::close() {
    mNesting.open = false;
    if (mNesting.lines.leftOut() != 0)
        writeLine(ANDROID_LOG_ERROR, kFlattenLinesLeftOutFormat, mNesting.lines.leftOut());
}

String8 logText(const char* begin, const char* end) {
    constexpr size_t kLogTextLimit = 4096;
    return String8(begin, std::min(static_cast<size_t>(end - begin), kLogTextLimit));
}

__attribute__((noinline)) void logOverLength(const char* reader, const char* from, const char* end,
                                             size_t length) {
    writeLine(ANDROID_LOG_ERROR, kOverLengthFormat, reader, logText(from, end).c_str(), length);
}

void logOverBudget(const char* reader, size_t budget, size_t textLength) {
    writeLine(ANDROID_LOG_ERROR, kOverBudgetFormat, reader, budget, textLength);
}

void logLinesLeftOut(const char* reader, size_t count) {
    writeLine(ANDROID_LOG_ERROR, kLinesLeftOutFormat, reader, count);
}

void logOverDepth(const char* text, const char* end, int bound) {
    writeLine(ANDROID_LOG_ERROR, kOverDepthFormat, logText(text, end).c_str(), bound);
}

void logFlattenOverDepth(int bound) {
    writeLine(ANDROID_LOG_ERROR, kFlattenOverDepthFormat, bound);
}

void logOutsideFormat(const char* text, const char* end) {
    writeLine(ANDROID_LOG_WARN, kOutsideFormatFormat, logText(text, end).c_str());
}

void logRefused(const char* format, const char* text) { writeLine(ANDROID_LOG_WARN, format, text); }

void logMapNotReadBack(const char* format, size_t index, const char* key, const char* reason) {
    writeLine(ANDROID_LOG_WARN, format, index, key, reason);
}

}  // namespace maptext
}  // namespace android
