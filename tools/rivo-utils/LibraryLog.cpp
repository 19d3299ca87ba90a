#include "LibraryLog.h"

#include <android/log.h>

namespace rivo_tool {

namespace {

size_t gCount = 0;
std::vector<std::string> gLines;

void keepLine(const char* tag, const char* message) {
    ++gCount;
    if (gLines.size() >= kKeptLines) return;
    gLines.push_back(keptLineText(tag, message));
}

// The logger in the form the log library has: the platform's own liblog
// hands the line's data and its message apart, the stand-in one record.
#ifdef RIVO_UTILS_PLATFORM_SYSTEM
void logger(const struct __android_logger_data* data, const char* message) {
    keepLine(data->tag, message);
}
#else
void logger(const struct __android_log_message* message) {
    keepLine(message->tag, message->message);
}
#endif

}  // namespace

std::string keptLineText(const char* tag, const char* message) {
    std::string text = message ? message : "";
    if (text.size() > kKeptLength) text = text.substr(0, kKeptLength) + "...";
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';  // one line each
    }
    return std::string(tag ? tag : "?") + ": " + text;
}

void catchLibraryLog() { __android_log_set_logger(logger); }

void restartLibraryLog() {
    gCount = 0;
    gLines.clear();
}

size_t libraryLogCount() { return gCount; }

const std::vector<std::string>& libraryLogLines() { return gLines; }

}  // namespace rivo_tool
