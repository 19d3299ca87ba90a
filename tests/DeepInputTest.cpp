// Deeply nested map text, parsed on a thread with a small stack (256 KiB):
// nesting is cut at FlattenableMap::kMaxNestingDepth with one error line, and
// a text too deep for the element limit ends at its outermost element with
// the length error line. Neither may exhaust the stack.
#include <pthread.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <android/log.h>
#include <utils/String8.h>

namespace android {
namespace {

constexpr size_t kSmallStack = 256 * 1024;

// Runs `work` on a new thread whose stack is kSmallStack bytes.
void runOnSmallStack(const std::function<void()>& work) {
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

struct LogLine {
    int priority;
    std::string message;
};
std::vector<LogLine> gLines;
void keepLine(const __android_log_message* m) { gLines.push_back({m->priority, m->message}); }

// Installs the capturing logger for the life of the test.
class DeepInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLines.clear();
        __android_log_set_logger(keepLine);
    }
    void TearDown() override { __android_log_set_logger(nullptr); }
};

// `levels` map arrays, each holding one map with one entry "k", around the
// text of the deepest map: k=[k=[...k=1@1986621044...]@1634689642]@1634689642.
std::string nestedText(size_t levels, const char* deepest = "k=1@1986621044") {
    static const char kOpen[] = "k=[";
    static const char kClose[] = "]@1634689642";
    std::string text;
    text.reserve(levels * (sizeof kOpen + sizeof kClose) + 16);
    for (size_t i = 0; i < levels; ++i) text += kOpen;
    text += deepest;
    for (size_t i = 0; i < levels; ++i) text += kClose;
    return text;
}

// The number of maps with entries from `map` down the first map of each map
// array.
int filledLevels(const sp<FlattenableMap>& map) {
    int levels = 0;
    sp<FlattenableMap> level = map;
    while (level != nullptr && level->size() > 0) {
        ++levels;
        const sp<TypedValue>& value = level->valueAt(0);
        if (value->mType != TypedValue::TYPE_MAP_ARRAY || value->mValue.mapList->empty()) break;
        level = *value->mValue.mapList->begin();
    }
    return levels;
}

TEST_F(DeepInputTest, NestingWithinTheElementLimitIsCutAtTheDepthBound) {
    // 6,000 levels take some 90,000 bytes: the outermost element passes the
    // element limit, so only the depth bound stops the descent.
    const std::string text = nestedText(6000);
    ASSERT_LT(text.size(), TypedValue::kMaxElementLength);
    sp<FlattenableMap> map = new FlattenableMap();
    String8 written;
    runOnSmallStack([&] {
        map->unflatten(String8(text.c_str(), text.size()));
        written = map->flatten();
    });

    EXPECT_EQ(filledLevels(map), FlattenableMap::kMaxNestingDepth);
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0].priority, ANDROID_LOG_ERROR);
    const std::string prefix = "unflatten over max nesting depth k=[k=[";
    EXPECT_EQ(gLines[0].message.compare(0, prefix.size(), prefix), 0) << gLines[0].message.substr(0, 80);
    // The deepest map with entries holds a map array of one empty map, which
    // writes as an empty array.
    const std::string want = nestedText(FlattenableMap::kMaxNestingDepth - 1, "k=[]@1634689642");
    EXPECT_EQ(std::string(written.c_str()), want);
}

TEST_F(DeepInputTest, NestingBeyondTheElementLimitEndsAtTheOutermostElement) {
    const std::string text = nestedText(1000000);
    sp<FlattenableMap> map = new FlattenableMap();
    runOnSmallStack([&] { map->unflatten(String8(text.c_str(), text.size())); });

    // The outermost map keeps its entry: a map array that announced one map
    // and holds none, since that map's text is longer than the element limit.
    ASSERT_EQ(map->size(), 1u);
    const sp<TypedValue>& value = map->get("k");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->mType, TypedValue::TYPE_MAP_ARRAY);
    EXPECT_EQ(value->mSize, 1);
    EXPECT_TRUE(value->mValue.mapList->empty());
    ASSERT_EQ(gLines.size(), 1u);
    EXPECT_EQ(gLines[0].priority, ANDROID_LOG_ERROR);
    const std::string prefix = "TypedValue unflatten over arena_maxclass k=[k=[k=[";
    EXPECT_EQ(gLines[0].message.compare(0, prefix.size(), prefix), 0) << gLines[0].message.substr(0, 80);
}

}  // namespace
}  // namespace android
