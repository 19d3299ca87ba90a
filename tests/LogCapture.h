// LogCapture: collects the platform log lines written while it lives.
//
//   LogCapture log;
//   map->set("a=b", 1);
//   EXPECT_EQ(log.lines(), (std::vector<LogLine>{{ANDROID_LOG_WARN, "FlattenableMap", "..."}}));
//
// The logger is process-wide: one LogCapture at a time. Its destructor puts
// the default logger back. Lines arrive as the log hands them on, already cut
// to LOGGER_ENTRY_MAX_PAYLOAD_TEXT bytes.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <android/log.h>

namespace rivo_test {

struct LogLine {
    int priority;
    std::string tag;
    std::string message;

    bool operator==(const LogLine& o) const {
        return priority == o.priority && tag == o.tag && message == o.message;
    }
    friend std::ostream& operator<<(std::ostream& os, const LogLine& line) {
        return os << "{" << line.priority << ", \"" << line.tag << "\", \"" << line.message << "\"}";
    }
};

class LogCapture {
public:
    LogCapture() {
        clear();
        __android_log_set_logger(&record);
    }
    ~LogCapture() { __android_log_set_logger(nullptr); }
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
    static void record(const __android_log_message* m) {
        std::lock_guard<std::mutex> lock(mutex());
        store().push_back({m->priority, m->tag != nullptr ? m->tag : "", m->message != nullptr ? m->message : ""});
    }
};

}  // namespace rivo_test
