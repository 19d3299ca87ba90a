#include "LibraryLog.h"

#include <android/log.h>

#include "FlattenableMap/internal/ToolSeam.h"

namespace rivo_tool {

namespace {

// The logger in the form the log library has: the platform's own liblog
// hands the line's data and its message apart, the stand-in one record.
#ifdef RIVO_UTILS_PLATFORM_SYSTEM
void logger(const struct __android_logger_data*, const char*) {}
#else
void logger(const struct __android_log_message*) {}
#endif

}  // namespace

std::string quotedLibraryLine(const char* message) {
    std::string text = message;
    if (text.size() > kKeptLength) text = text.substr(0, kKeptLength) + "...";
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';  // one line each
    }
    return std::string(android::maptext::kLogTag) + ": " + text;
}

void catchLibraryLog() { __android_log_set_logger(logger); }

}  // namespace rivo_tool
