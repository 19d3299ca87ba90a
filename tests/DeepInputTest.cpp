// Deeply nested map text, parsed on a thread with a small stack (256 KiB):
// nesting is cut at FlattenableMap::kMaxNestingDepth with one error line, and
// a text too deep for the element limit ends at its outermost element with
// the length error line. Neither may exhaust the stack.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <android/log.h>
#include <utils/String8.h>

#include "LogCapture.h"
#include "NestedMaps.h"

namespace android {
namespace {

using rivo_test::filledLevels;
using rivo_test::LogCapture;
using rivo_test::nestedText;
using rivo_test::runOnSmallStack;

// Captures the log lines of each test.
class DeepInputTest : public ::testing::Test {
protected:
    LogCapture log;
};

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
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
    const std::string prefix = "unflatten over max nesting depth k=[k=[";
    EXPECT_EQ(lines[0].message.compare(0, prefix.size(), prefix), 0) << lines[0].message.substr(0, 80);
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
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
    const std::string prefix = "TypedValue unflatten over arena_maxclass k=[k=[k=[";
    EXPECT_EQ(lines[0].message.compare(0, prefix.size(), prefix), 0) << lines[0].message.substr(0, 80);
}

}  // namespace
}  // namespace android
