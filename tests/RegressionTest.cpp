// Inputs that once broke the library, each kept with the fault it showed.
#include <string>

#include <gtest/gtest.h>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <android/log.h>
#include <utils/String8.h>

#include "LogCapture.h"

namespace android {
namespace {

class RegressionTest : public ::testing::Test {
protected:
    // Text outside the format logs a warning per value; thousands of them
    // would only fill the test output.
    void SetUp() override {
        rivo_test::setLogger([](int, const char*, const char*) {});
    }
    void TearDown() override { rivo_test::restoreLogger(); }
};

// Every value opens a '[' that never closes. The bracket scan of each entry
// used to run to the end of the text, so reading took time in the square of
// the text's length: this 2 MiB text took minutes. Each entry keeps its own
// value, the text "[" as a string.
TEST_F(RegressionTest, ManyUnclosedBracketsReadInOnePass) {
    constexpr size_t kTextBytes = 2 << 20;
    std::string text;
    size_t entries = 0;
    for (; text.size() < kTextBytes; ++entries) {
        text += "k" + std::to_string(entries) + (entries % 2 == 0 ? "=[[]x;" : "=[;");
    }
    sp<FlattenableMap> map = new FlattenableMap();
    map->unflatten(String8(text.c_str(), text.size()));

    ASSERT_EQ(map->size(), entries);
    EXPECT_EQ(map->get("k0")->flatten(), String8("[[]x@1987277938"));
    EXPECT_EQ(map->get("k1")->flatten(), String8("[@1987277938"));
    const std::string last = "k" + std::to_string(entries - 1);
    EXPECT_TRUE(map->contains(last.c_str()));
}

}  // namespace
}  // namespace android
