// The platform log. A C header.
//
// Every message passes through one logger function. The default writes one
// line "<letter> <tag>: <message>" to stderr (letters V D I W E F). A message
// longer than LOGGER_ENTRY_MAX_PAYLOAD_TEXT bytes is cut to that length
// before any logger sees it. Tests install their own logger to capture lines.
//
// Host additions: the logger interface (the form newer platform logs have)
// and LOGGER_ENTRY_MAX_PAYLOAD_TEXT, hidden when RIVO_PLATFORM_API_ONLY is
// defined.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <rivo_standin/config.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum android_LogPriority {
    ANDROID_LOG_UNKNOWN = 0,
    ANDROID_LOG_DEFAULT,
    ANDROID_LOG_VERBOSE,
    ANDROID_LOG_DEBUG,
    ANDROID_LOG_INFO,
    ANDROID_LOG_WARN,
    ANDROID_LOG_ERROR,
    ANDROID_LOG_FATAL,
    ANDROID_LOG_SILENT,
} android_LogPriority;

// Formats by printf rules and logs one message. Returns the number of bytes
// handed on (after the cut), or a negative value on a format error.
int __android_log_print(int prio, const char* tag, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap)
    __attribute__((format(printf, 3, 0)));
int __android_log_write(int prio, const char* tag, const char* text);

// Logs the formatted message (or, when `fmt` is null, the condition text) at
// ANDROID_LOG_FATAL, then aborts the process. Never returns.
void __android_log_assert(const char* cond, const char* tag, const char* fmt, ...)
    __attribute__((noreturn, format(printf, 3, 4)));

#ifndef RIVO_PLATFORM_API_ONLY
// Host addition. Longest message text, in bytes, that a logger receives.
#define LOGGER_ENTRY_MAX_PAYLOAD_TEXT 4068

// Host addition: the logger interface.
struct __android_log_message {
    size_t struct_size;
    int32_t buffer_id;
    int32_t priority;
    const char* tag;
    const char* file;
    uint32_t line;
    const char* message;
};

typedef void (*__android_logger_function)(const struct __android_log_message* log_message);

// Installs `logger` for the whole process; null restores the default.
void __android_log_set_logger(__android_logger_function logger);
// The default logger: one line "<letter> <tag>: <message>" on stderr.
void __android_log_stderr_logger(const struct __android_log_message* log_message);
#endif  // RIVO_PLATFORM_API_ONLY

#ifdef __cplusplus
}
#endif
