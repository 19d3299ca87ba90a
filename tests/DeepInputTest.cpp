// Deeply nested map text, parsed on a thread with a small stack (256 KiB):
// nesting is cut at FlattenableMap::kMaxNestingDepth with one error line, and
// a text too deep for the element limit ends at its outermost element with
// the length error line. Neither may exhaust the stack.
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <android/log.h>
#include <utils/List.h>
#include <utils/String8.h>

#include "LogCapture.h"
#include "NestedMaps.h"
#include "TestSupport.h"

namespace android {
namespace {

using rivo_test::filledLevels;
using rivo_test::LogCapture;
using rivo_test::nestedText;
using rivo_test::runOnSmallStack;
using rivo_test::str;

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
    EXPECT_EQ(lines[0].message.compare(0, prefix.size(), prefix), 0)
        << lines[0].message.substr(0, 80);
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
    EXPECT_EQ(lines[0].message.compare(0, prefix.size(), prefix), 0)
        << lines[0].message.substr(0, 80);
}

const char kFlattenCutLine[] =
    "flatten over max nesting depth 64: the maps that deep are written as empty maps";

// A map array of the one map `map`.
List<sp<FlattenableMap>> arrayOf(const sp<FlattenableMap>& map) {
    List<sp<FlattenableMap>> maps;
    maps.push_back(map);
    return maps;
}

// This library's rules for maps built through set(): flatten() writes no map
// nested deeper than unflatten() reads, with one error line, and releasing a
// chain of maps does not recurse once per level. Run in a child process (a
// stack overflow would end it) on a thread with a small stack.
TEST(DeepMapsTest, AChainOfMapsFlattensBoundedAndIsReleased) {
    EXPECT_EXIT(
        {
            bool ok = false;
            runOnSmallStack([&] {
                LogCapture log;
                sp<FlattenableMap> root = new FlattenableMap();
                sp<FlattenableMap> level = root;
                for (int i = 0; i < 100000; ++i) {
                    sp<FlattenableMap> next = new FlattenableMap();
                    List<sp<FlattenableMap>> maps = arrayOf(next);
                    level->set("k", maps);
                    level = next;
                }
                level->set("k", 1);
                level.clear();
                const std::string written = str(root->flatten());
                const auto lines = log.lines();
                ok = written ==
                         nestedText(FlattenableMap::kMaxNestingDepth - 1, "k=[]@1634689642") &&
                     lines.size() == 1 && lines[0].priority == ANDROID_LOG_ERROR &&
                     lines[0].message == kFlattenCutLine;
                root.clear();
            });
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DeepMapsTest, AMapHoldingItselfFlattensBounded) {
    LogCapture log;
    sp<FlattenableMap> map = new FlattenableMap();
    map->set("a", 1);
    List<sp<FlattenableMap>> maps = arrayOf(map);
    map->set("self", maps);
    maps.clear();
    std::string written;
    runOnSmallStack([&] { written = str(map->flatten()); });
    // The map at depth 64 is written as an empty map.
    std::string want;
    for (int depth = 0; depth < FlattenableMap::kMaxNestingDepth; ++depth)
        want += "a=1@1986621044;self=[";
    for (int depth = 0; depth < FlattenableMap::kMaxNestingDepth; ++depth) want += "]@1634689642";
    EXPECT_EQ(written, want);
    EXPECT_EQ(log.lines(), (std::vector<rivo_test::LogLine>{rivo_test::mapError(kFlattenCutLine)}));
    // A second flatten logs its own line.
    log.clear();
    map->flatten();
    EXPECT_EQ(log.lines().size(), 1u);
    map->set("self", 0);  // breaks the cycle
}

// The texts a logger that flattens a small map of its own on every line it
// is given wrote, in order.
std::vector<std::string>& loggerTexts() {
    static std::vector<std::string> texts;
    return texts;
}

void flattenOnEveryLine(int, const char*, const char*) {
    sp<FlattenableMap> own = new FlattenableMap();
    own->set("a", 1);
    own->set("b", 2);
    loggerTexts().push_back(str(own->flatten()));
}

// This library's rule: every log line is written with this thread's flatten
// state put aside, so a logger that calls flatten() starts at depth 0. Its
// own map is written whole and it cannot recurse through the depth bound;
// the flatten() it interrupts goes on as before. The lines: the depth line
// of a map holding itself (met at depth 64), and the warning of a map at
// depth 2 that gained an unbalanced key after set(). In a child process:
// the recursion of a logger that inherits the depth ends the process.
TEST(DeepMapsTest, ALoggerThatFlattensStartsAtDepthZero) {
    EXPECT_EXIT(
        {
            rivo_test::setLogger(&flattenOnEveryLine);
            sp<FlattenableMap> self = new FlattenableMap();
            self->set("a", 1);
            List<sp<FlattenableMap>> maps = arrayOf(self);
            self->set("self", maps);
            std::string written;
            runOnSmallStack([&] { written = str(self->flatten()); });
            self->set("self", 0);  // breaks the cycle

            sp<FlattenableMap> leaf = new FlattenableMap();
            List<sp<FlattenableMap>> leaves = arrayOf(leaf);
            sp<FlattenableMap> middle = new FlattenableMap();
            middle->set("m", leaves);
            List<sp<FlattenableMap>> middles = arrayOf(middle);
            sp<FlattenableMap> top = new FlattenableMap();
            top->set("m", middles);
            leaf->set("x[", 1);
            const std::string nested = str(top->flatten());
            rivo_test::restoreLogger();

            std::string want;
            for (int depth = 0; depth < FlattenableMap::kMaxNestingDepth; ++depth)
                want += "a=1@1986621044;self=[";
            for (int depth = 0; depth < FlattenableMap::kMaxNestingDepth; ++depth)
                want += "]@1634689642";
            const bool ok =
                written == want && nested == "m=[m=[]@1634689642]@1634689642" &&
                loggerTexts() == std::vector<std::string>(2, "a=1@1986621044;b=2@1986621044");
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Ways a chain of maps can share what it holds: each level's map array holding
// its child twice, or each level holding one map-array value under two keys.
enum class Sharing { kChildTwiceInOneArray, kOneArrayUnderTwoKeys };

// A chain of `levels` maps under `root`, shared as `sharing` says.
void buildSharedChain(const sp<FlattenableMap>& root, int levels, Sharing sharing) {
    sp<FlattenableMap> level = root;
    for (int i = 0; i < levels; ++i) {
        sp<FlattenableMap> next = new FlattenableMap();
        List<sp<FlattenableMap>> maps = arrayOf(next);
        if (sharing == Sharing::kChildTwiceInOneArray) maps.push_back(next);
        level->set("a", maps);
        if (sharing == Sharing::kOneArrayUnderTwoKeys) {
            const sp<TypedValue> value = level->get("a");
            level->set("b", value);
        }
        level = next;
    }
    level->set("k", 1);
}

// This library's rule: releasing a chain does not recurse once per level,
// whatever its maps and values share. 50,000 levels on a 256 KiB stack, in a
// child process, since an overflow would end it.
TEST(DeepMapsTest, SharedChainsAreReleasedWithoutRecursion) {
    for (const Sharing sharing : {Sharing::kChildTwiceInOneArray, Sharing::kOneArrayUnderTwoKeys}) {
        SCOPED_TRACE(sharing == Sharing::kChildTwiceInOneArray ? "child twice in one array"
                                                               : "one array under two keys");
        EXPECT_EXIT(
            {
                runOnSmallStack([&] {
                    sp<FlattenableMap> root = new FlattenableMap();
                    buildSharedChain(root, 50000, sharing);
                    root.clear();
                });
                _exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// A map that writes its own text when it is destroyed.
class FlattensWhenReleased : public FlattenableMap {
public:
    explicit FlattensWhenReleased(std::string* text) : mText(text) {}
    ~FlattensWhenReleased() override { *mText = str(flatten()); }

private:
    std::string* mText;
};

// This library's rule: a map is released whole, so a derived destructor that
// flattens the map sees all its nested maps, also when the map goes as part of
// a release of nested map arrays (its holder's, theirs, and so on).
TEST(DeepMapsTest, ADerivedDestructorSeesItsMapWhole) {
    std::string released;
    std::string before;
    {
        sp<FlattenableMap> root = new FlattenableMap();
        sp<FlattenableMap> middle = new FlattenableMap();
        sp<FlattensWhenReleased> derived = new FlattensWhenReleased(&released);
        buildSharedChain(derived.get(), 3, Sharing::kChildTwiceInOneArray);
        derived->set("z", 2);
        List<sp<FlattenableMap>> maps = arrayOf(derived.get());
        middle->set("m", maps);
        maps = arrayOf(middle);
        root->set("m", maps);
        before = str(derived->flatten());
        derived.clear();
        middle.clear();
        maps.clear();
    }  // root, the last holder of every map, goes here
    EXPECT_EQ(before,
              "a=[a=[a=[k=1@1986621044\\k=1@1986621044]@1634689642\\a=[k=1@1986621044\\"
              "k=1@1986621044]@1634689642]@1634689642\\a=[a=[k=1@1986621044\\k=1@1986621044]"
              "@1634689642\\a=[k=1@1986621044\\k=1@1986621044]@1634689642]@1634689642]"
              "@1634689642;z=2@1986621044");
    EXPECT_EQ(released, before);
}

// This library's rule for memory on 32-bit hosts: no read takes more than
// kMaxHeapBytesPerRead, whatever its text's length, so that it stays inside
// the address space. A text of empty maps just over the length at which 32
// bytes per byte pass the cap stops at the cap, which its budget line names.
TEST(DeepMapsTest, OnAThirtyTwoBitHostAReadStopsAtTheCap) {
    if (sizeof(void*) >= 8) GTEST_SKIP() << "no cap below the budget on 64-bit hosts";
    const size_t cap = FlattenableMap::kMaxHeapBytesPerRead;
    const size_t bytes = cap / FlattenableMap::kHeapBytesPerTextByte + (1u << 20);
    String8 text;
    {
        std::string source = "k=[";
        source.resize(bytes - 12, '\\');
        source += "]@1634689642";
        text = String8(source.c_str(), source.size());
    }
    LogCapture log;
    sp<FlattenableMap> map = new FlattenableMap();
    map->unflatten(text);
    ASSERT_EQ(map->size(), 1u);
    const size_t read = map->get("k")->mValue.mapList->size();
    EXPECT_GT(read, 0u);
    EXPECT_LT(read, bytes - 14);
    const std::string budgetLine = "unflatten over memory budget " + std::to_string(cap) +
                                   " bytes, text of " + std::to_string(bytes) +
                                   " bytes: the rest is dropped";
    EXPECT_EQ(log.lines(), (std::vector<rivo_test::LogLine>{rivo_test::mapError(budgetLine)}));
}

// This library's rule for memory: a hostile text of 56 MiB (empty maps in a
// map array, some 120 bytes of heap per byte of text without the budget)
// returns with what fits in the budget, even in a 32-bit process, which its
// unbudgeted reading would exhaust. Slow under emulation: run by hand with
// RIVO_LARGE_TEXT_TESTS=1 (as the arm32 build under qemu-arm).
TEST(DeepMapsTest, AHostileTextOf56MiBReturns) {
    if (std::getenv("RIVO_LARGE_TEXT_TESTS") == nullptr)
        GTEST_SKIP() << "set RIVO_LARGE_TEXT_TESTS=1 to run";
    const size_t kBytes = 56u << 20;
    String8 text;
    {
        std::string source = "k=[";
        source.reserve(kBytes + 16);
        while (source.size() < kBytes) source += "=\\";
        source += "=]@1634689642";
        text = String8(source.c_str(), source.size());
    }
    LogCapture log;
    sp<FlattenableMap> map = new FlattenableMap();
    map->unflatten(text);
    ASSERT_EQ(map->size(), 1u);
    EXPECT_GT(map->get("k")->mValue.mapList->size(), 0u);
    const std::string budget = "unflatten over memory budget ";
    bool logged = false;
    for (const auto& line : log.lines())
        logged = logged || line.message.compare(0, budget.size(), budget) == 0;
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace android
