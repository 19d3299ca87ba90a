#include "FlattenableMap/internal/FormatTexts.h"

#include <algorithm>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

String8 logText(const char* begin, const char* end) {
    constexpr size_t kLogTextLimit = 4096;
    return String8(begin, std::min(static_cast<size_t>(end - begin), kLogTextLimit));
}

__attribute__((noinline)) void logOverLength(const char* reader, const char* from, const char* end,
                                             size_t length) {
    __android_log_print(ANDROID_LOG_ERROR, kLogTag, kOverLengthFormat, reader,
                        logText(from, end).c_str(), length);
}

void logOverBudget(const char* reader, size_t budget, size_t textLength) {
    __android_log_print(ANDROID_LOG_ERROR, kLogTag, kOverBudgetFormat, reader, budget, textLength);
}

void logLinesLeftOut(const char* reader, size_t count) {
    __android_log_print(ANDROID_LOG_ERROR, kLogTag, kLinesLeftOutFormat, reader, count);
}

void logOverDepth(const char* text, const char* end, int bound) {
    __android_log_print(ANDROID_LOG_ERROR, kLogTag, kOverDepthFormat, logText(text, end).c_str(),
                        bound);
}

void logOutsideFormat(const char* text, const char* end) {
    __android_log_print(ANDROID_LOG_WARN, kLogTag, kOutsideFormatFormat,
                        logText(text, end).c_str());
}

void logRefused(const char* format, const char* text) {
    __android_log_print(ANDROID_LOG_WARN, kLogTag, format, text);
}

void logMapNotReadBack(const char* format, size_t index, const char* key, const char* reason) {
    __android_log_print(ANDROID_LOG_WARN, kLogTag, format, index, key, reason);
}

}  // namespace maptext
}  // namespace android
