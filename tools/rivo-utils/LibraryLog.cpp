#include "LibraryLog.h"

#include <android/log.h>

namespace rivo_tool {

namespace {

size_t gCount = 0;
std::vector<std::string> gLines;

void keepLine(const struct __android_log_message* message) {
    ++gCount;
    if (gLines.size() >= kKeptLines) return;
    std::string text = message->message ? message->message : "";
    if (text.size() > kKeptLength) text = text.substr(0, kKeptLength) + "...";
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';  // one line each
    }
    gLines.push_back(std::string(message->tag ? message->tag : "?") + ": " + text);
}

}  // namespace

void catchLibraryLog() { __android_log_set_logger(keepLine); }

size_t libraryLogCount() { return gCount; }

const std::vector<std::string>& libraryLogLines() { return gLines; }

}  // namespace rivo_tool
