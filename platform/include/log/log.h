// Convenience macros over <android/log.h>, keyed by LOG_TAG. A C header.
#pragma once

#include <stddef.h>

#include <android/log.h>

#ifndef LOG_TAG
// A source file that wants its own tag defines LOG_TAG before including this header, since a later
// definition would clash with this one.
#define LOG_TAG NULL
#endif

// The cast drops the returned byte count and makes the call a void expression, which the
// conditional forms below need for both arms to match.
#define ALOGV(...) ((void)__android_log_print(ANDROID_LOG_VERBOSE, LOG_TAG, __VA_ARGS__))
#define ALOGD(...) ((void)__android_log_print(ANDROID_LOG_DEBUG, LOG_TAG, __VA_ARGS__))
#define ALOGI(...) ((void)__android_log_print(ANDROID_LOG_INFO, LOG_TAG, __VA_ARGS__))
#define ALOGW(...) ((void)__android_log_print(ANDROID_LOG_WARN, LOG_TAG, __VA_ARGS__))
#define ALOGE(...) ((void)__android_log_print(ANDROID_LOG_ERROR, LOG_TAG, __VA_ARGS__))
// The same, written only when `cond` holds.
#define ALOGV_IF(cond, ...) ((cond) ? ALOGV(__VA_ARGS__) : (void)0)
// The message arguments are evaluated only when `cond` holds, so they must not carry needed side
// effects.
#define ALOGD_IF(cond, ...) ((cond) ? ALOGD(__VA_ARGS__) : (void)0)
#define ALOGI_IF(cond, ...) ((cond) ? ALOGI(__VA_ARGS__) : (void)0)
#define ALOGW_IF(cond, ...) ((cond) ? ALOGW(__VA_ARGS__) : (void)0)
#define ALOGE_IF(cond, ...) ((cond) ? ALOGE(__VA_ARGS__) : (void)0)
#define LOG_ALWAYS_FATAL(...) __android_log_assert(NULL, LOG_TAG, __VA_ARGS__)
// `#cond` passes the condition's source text, which is logged only if the format is null.
#define LOG_ALWAYS_FATAL_IF(cond, ...) \
    ((cond) ? __android_log_assert(#cond, LOG_TAG, __VA_ARGS__) : (void)0)
