/*
 * Sends finished messages to the platform log through one helper, which swaps this thread's
 * writing state out and back around each call.
 */
#include "FlattenableMap/internal/FormatTexts.h"

#include <algorithm>

#include "FlattenableMap/internal/Outcome.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

namespace {

// Writes one log line, `priority` and `format` with `args`, with this
// thread's FlattenNesting and outcomes (Outcome.h) put aside.
template <typename... Args>
void writeLine(int priority, const char* format, Args... args) {
    const FlattenNesting saved = tFlattenNesting;
    const ThreadOutcomes savedOutcomes = tThreadOutcomes;
    tFlattenNesting = FlattenNesting();
    tThreadOutcomes.watch = nullptr;
    __android_log_print(priority, kLogTag, format, args...);
    // The whole saved copy goes back, so lines that a flatten() run by the logger counted
    // meanwhile do not reach the interrupted write.
    tFlattenNesting = saved;
    tThreadOutcomes = savedOutcomes;
}

}  // namespace

void OutermostWrite::close() {
    mNesting.open = false;
    // Passed by value, the count is read before writeLine() resets the thread's state; the line
    // skips admit(), as the cap is already used up.
    if (mNesting.lines.leftOut() != 0)
        writeLine(ANDROID_LOG_ERROR, kFlattenLinesLeftOutFormat, mNesting.lines.leftOut());
}

String8 logText(const char* begin, const char* end) {
    constexpr size_t kLogTextLimit = 4096;
    // Needs `begin` <= `end`, as the difference is cast to unsigned: 10 bytes are kept whole, 5000
    // are cut to 4096.
    return String8(begin, std::min(static_cast<size_t>(end - begin), kLogTextLimit));
}

// The line goes in as an argument, so a '%' in it is printed as it stands.
void writeLogLine(int priority, const String8& line) { writeLine(priority, "%s", line.c_str()); }

void logFlattenOverDepth(int bound) {
    writeLine(ANDROID_LOG_ERROR, kFlattenOverDepthFormat, bound);
}

void logMapNotReadBack(const char* format, size_t index, const char* key, const char* reason) {
    writeLine(ANDROID_LOG_WARN, format, index, key, reason);
}

}  // namespace maptext
}  // namespace android
