#include <android/log.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Never null: the setter turns null into the stderr logger, so deliver() calls it without a test.
// The release store pairs with the acquire load, so what a thread wrote before installing a logger
// is visible to threads that call it.
std::atomic<__android_logger_function> gLogger{&__android_log_stderr_logger};

char priorityLetter(int priority) {
    switch (priority) {
        case ANDROID_LOG_VERBOSE: return 'V';
        case ANDROID_LOG_DEBUG: return 'D';
        case ANDROID_LOG_INFO: return 'I';
        case ANDROID_LOG_WARN: return 'W';
        case ANDROID_LOG_ERROR: return 'E';
        case ANDROID_LOG_FATAL: return 'F';
        default: return 'D';
    }
}

// Hands a message of at most LOGGER_ENTRY_MAX_PAYLOAD_TEXT bytes on.
int deliver(int priority, const char* tag, const char* message) {
    // Lives on the stack, so a logger that wants to keep the record must copy it before returning.
    __android_log_message m;
    m.struct_size = sizeof m;
    m.buffer_id = 0;
    m.priority = priority;
    m.tag = tag;
    m.file = nullptr;
    m.line = 0;
    m.message = message;
    gLogger.load(std::memory_order_acquire)(&m);
    return static_cast<int>(std::strlen(message));
}

int vlog(int priority, const char* tag, const char* fmt, va_list args) {
    char buffer[LOGGER_ENTRY_MAX_PAYLOAD_TEXT + 1];
    // vsnprintf cuts the text to the buffer, which is the platform's cut.
    if (std::vsnprintf(buffer, sizeof buffer, fmt, args) < 0) return -1;
    // The result is the length after the cut, not the full length vsnprintf reports.
    return deliver(priority, tag, buffer);
}

}  // namespace

extern "C" {

int __android_log_write(int prio, const char* tag, const char* text) {
    char buffer[LOGGER_ENTRY_MAX_PAYLOAD_TEXT + 1];
    // Printed through "%s" so that percent signs in the text stay as they are.
    std::snprintf(buffer, sizeof buffer, "%s", text == nullptr ? "" : text);
    return deliver(prio, tag, buffer);
}

int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
    return vlog(prio, tag, fmt, ap);
}

int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = vlog(prio, tag, fmt, args);
    va_end(args);
    return n;
}

void __android_log_assert(const char* cond, const char* tag, const char* fmt, ...) {
    if (fmt != nullptr) {
        va_list args;
        va_start(args, fmt);
        vlog(ANDROID_LOG_FATAL, tag, fmt, args);
        va_end(args);
    } else if (cond != nullptr) {
        char buffer[LOGGER_ENTRY_MAX_PAYLOAD_TEXT + 1];
        std::snprintf(buffer, sizeof buffer, "Assertion failed: %s", cond);
        deliver(ANDROID_LOG_FATAL, tag, buffer);
    } else {
        deliver(ANDROID_LOG_FATAL, tag, "Unspecified assertion failed");
    }
    std::abort();
}

void __android_log_set_logger(__android_logger_function logger) {
    gLogger.store(logger != nullptr ? logger : &__android_log_stderr_logger,
                  std::memory_order_release);
}

void __android_log_stderr_logger(const struct __android_log_message* m) {
    // One write of the whole line, so lines of different threads never mix;
    // a line too long for the stack buffer (a long tag) goes through the heap
    // rather than being cut.
    const char letter = priorityLetter(m->priority);
    const char* const tag = m->tag != nullptr ? m->tag : "";
    const char* const message = m->message != nullptr ? m->message : "";
    char small[LOGGER_ENTRY_MAX_PAYLOAD_TEXT + 256];
    const int n = std::snprintf(small, sizeof small, "%c %s: %s\n", letter, tag, message);
    if (n < 0) return;
    const size_t length = static_cast<size_t>(n);
    // snprintf returns the full length without the terminator. At length == sizeof small the
    // newline would already be lost, so only smaller lengths are whole.
    if (length < sizeof small) {
        std::fwrite(small, 1, length, stderr);
    } else {
        std::string line(length, '\0');
        // The extra byte is for the zero snprintf adds, which falls on the string's own
        // terminator.
        std::snprintf(&line[0], length + 1, "%c %s: %s\n", letter, tag, message);
        std::fwrite(line.data(), 1, length, stderr);
    }
    std::fflush(stderr);
}

}  // extern "C"
