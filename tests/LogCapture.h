// LogCapture: collects the platform log lines written while it lives.
//
//   LogCapture log;
//   map->set("a=b", 1);
//   EXPECT_EQ(log.lines(), (std::vector<LogLine>{{ANDROID_LOG_WARN, "FlattenableMap", "..."}}));
//
// The logger is process-wide: one LogCapture at a time. Its destructor puts
// the default logger back. Lines arrive as the log hands them on, already cut
// to kLoggedMessageBytes bytes (asLogged() gives that form of a message).
//
// Built against the platform's own liblog (RIVO_UTILS_PLATFORM_SYSTEM), the
// logger has the earlier form of that interface, __android_logger_data plus
// the message apart; setLogger() hides the difference.
#pragma once

#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <android/log.h>

namespace rivo_test {

// Longest message text that a logger receives. The stand-in cuts at the
// payload limit of a log entry; the platform's __android_log_print formats
// into a 1024-byte buffer, so 1023 bytes reach the logger.
#ifdef RIVO_UTILS_PLATFORM_SYSTEM
constexpr size_t kLoggedMessageBytes = 1023;
#else
constexpr size_t kLoggedMessageBytes = LOGGER_ENTRY_MAX_PAYLOAD_TEXT;
#endif

// `message` as a logger receives it.
inline std::string asLogged(std::string message) {
    if (message.size() > kLoggedMessageBytes) message.resize(kLoggedMessageBytes);
    return message;
}

// A regular expression for the start of a line that the default logger writes
// to stderr, up to the message: "<letter> <tag>: " with the stand-in; the
// platform's host logger writes "<tag> <letter> <date> <time> <pid> <tid> ".
// `tag` holds no character special in a regular expression.
inline std::string stderrLinePrefix(char letter, const std::string& tag) {
#ifdef RIVO_UTILS_PLATFORM_SYSTEM
    return tag + " " + letter + " [-0-9]+ [:.0-9]+ +[0-9]+ +[0-9]+ ";
#else
    return std::string(1, letter) + " " + tag + ": ";
#endif
}

// What a test logger is given of one log line; tag and message never null.
using LineFunction = void (*)(int priority, const char* tag, const char* message);

namespace internal {
inline LineFunction& currentLineFunction() {
    static LineFunction function = nullptr;
    return function;
}
inline const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }
#ifdef RIVO_UTILS_PLATFORM_SYSTEM
inline void forward(const __android_logger_data* data, const char* message) {
    currentLineFunction()(data->priority, orEmpty(data->tag), orEmpty(message));
}
#else
inline void forward(const __android_log_message* m) {
    currentLineFunction()(m->priority, orEmpty(m->tag), orEmpty(m->message));
}
#endif
}  // namespace internal

// Sends every log line of the process to `function` until restoreLogger().
inline void setLogger(LineFunction function) {
    internal::currentLineFunction() = function;
    __android_log_set_logger(&internal::forward);
}

// Puts the log's default logger (lines on stderr) back.
inline void restoreLogger() { __android_log_set_logger(&__android_log_stderr_logger); }

struct LogLine {
    int priority;
    std::string tag;
    std::string message;

    bool operator==(const LogLine& o) const {
        return priority == o.priority && tag == o.tag && message == o.message;
    }
    friend std::ostream& operator<<(std::ostream& os, const LogLine& line) {
        return os << "{" << line.priority << ", \"" << line.tag << "\", \"" << line.message
                  << "\"}";
    }
};

class LogCapture {
public:
    LogCapture() {
        clear();
        setLogger(&record);
    }
    ~LogCapture() { restoreLogger(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines so far, in the order they were written.
    std::vector<LogLine> lines() const {
        std::lock_guard<std::mutex> lock(mutex());
        return store();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex());
        store().clear();
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<LogLine>& store() {
        static std::vector<LogLine> lines;
        return lines;
    }
    static void record(int priority, const char* tag, const char* message) {
        std::lock_guard<std::mutex> lock(mutex());
        store().push_back({priority, tag, message});
    }
};

}  // namespace rivo_test
