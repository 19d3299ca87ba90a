// Small helpers the library's test suites share: conversions between the
// platform's texts and std::string, lists from braces, and the log lines the
// map and its values write.
#pragma once

#include <initializer_list>
#include <string>

#include <android/log.h>
#include <utils/List.h>
#include <utils/String8.h>

#include "LogCapture.h"

namespace rivo_test {

// The bytes of `s`, zero bytes included.
inline std::string str(const android::String8& s) { return std::string(s.c_str(), s.length()); }
inline android::String8 s8(const std::string& s) { return android::String8(s.c_str(), s.size()); }

// A list holding `items` in order.
template <typename T>
android::List<T> listOf(std::initializer_list<T> items) {
    android::List<T> list;
    for (const T& item : items) list.push_back(item);
    return list;
}

// An error or warning line of FlattenableMap and TypedValue (tag "FlattenableMap").
inline LogLine mapError(const std::string& message) {
    return {ANDROID_LOG_ERROR, "FlattenableMap", asLogged(message)};
}
inline LogLine mapWarning(const std::string& message) {
    return {ANDROID_LOG_WARN, "FlattenableMap", asLogged(message)};
}

}  // namespace rivo_test
