// Helpers for tests of maps nested in map arrays.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <FlattenableMap.h>
#include <TypedValue.h>

namespace rivo_test {

// The stack of the threads that deep texts are parsed on: far less than the
// platform's 1 MiB, so that a parser without a depth bound would overflow it.
constexpr size_t kSmallStack = 256 * 1024;

// Runs `work` on a new thread whose stack is kSmallStack bytes, and waits.
inline void runOnSmallStack(const std::function<void()>& work) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// `levels` map arrays, each holding one map with one entry "k", around the
// text of the deepest map: k=[k=[...k=1@1986621044...]@1634689642]@1634689642.
inline std::string nestedText(size_t levels, const std::string& deepest = "k=1@1986621044") {
    static const std::string kOpen = "k=[";
    static const std::string kClose = "]@1634689642";
    std::string text;
    text.reserve(levels * (kOpen.size() + kClose.size()) + deepest.size());
    for (size_t i = 0; i < levels; ++i) text += kOpen;
    text += deepest;
    for (size_t i = 0; i < levels; ++i) text += kClose;
    return text;
}

// The number of maps with entries from `map` down, following the first map of
// each map array.
inline int filledLevels(const android::sp<android::FlattenableMap>& map) {
    int levels = 0;
    android::sp<android::FlattenableMap> level = map;
    while (level != nullptr && level->size() > 0) {
        ++levels;
        const android::sp<android::TypedValue>& value = level->valueAt(0);
        if (value->mType != android::TypedValue::TYPE_MAP_ARRAY || value->mValue.mapList->empty())
            break;
        level = *value->mValue.mapList->begin();
    }
    return levels;
}

}  // namespace rivo_test
