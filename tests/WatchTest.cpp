// FlattenableMap::Watch: whether set() stored its value and whether a read
// took its whole text exactly, learnt without the log, on the thread that
// asks, whatever overrides and loggers do.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <android/log.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#include "LogCapture.h"
#include "NestedMaps.h"
#include "TestSupport.h"

namespace android {
namespace {

using rivo_test::listOf;
using rivo_test::LogCapture;
using rivo_test::s8;

// A map of one entry "k" whose map text holds `key` as a key.
sp<FlattenableMap> mapWithKey(const char* key) {
    // This set() counts in a watch already open on the calling thread, so a test that counts must
    // build such a map before its watch.
    sp<FlattenableMap> map = new FlattenableMap();
    map->set(key, 1);
    return map;
}

// `set` has to call set() on the given map exactly once, since the loop expects a count of 1
// whether or not the value is stored. Any map or value it needs is prepared outside it.
struct SetCase {
    const char* name;
    std::function<void(FlattenableMap&)> set;
    bool stored;
};

TEST(WatchTest, EachSetSaysWhetherItStoredItsValue) {
    // Made before the watches: reading a value text and set() count.
    const sp<TypedValue> fromText = new TypedValue(String8("1@1986621044"));
    // The lambdas below capture this and `fromText` by reference, so both must outlive `cases`.
    const sp<FlattenableMap> bracketKey = mapWithKey("a]");
    const std::vector<SetCase> cases = {
        {"int", [](FlattenableMap& m) { m.set("k", 1); }, true},
        {"string", [](FlattenableMap& m) { m.set("k", "text"); }, true},
        {"value", [&](FlattenableMap& m) { m.set("k", fromText); }, true},
        {"the same key again", [](FlattenableMap& m) { m.set("old", 2); }, true},
        {"list",
         [](FlattenableMap& m) {
             List<int> values = listOf({1, 2});
             m.set("k", values);
         },
         true},
        {"key with '='", [](FlattenableMap& m) { m.set("a=b", 1); }, false},
        {"null value", [](FlattenableMap& m) { m.set("k", nullptr); }, false},
        {"string with ';'", [](FlattenableMap& m) { m.set("k", "a;b"); }, false},
        {"string value without its string",
         [](FlattenableMap& m) {
             // The type is set by hand and no string is filled in, so the value claims a string it
             // doesn't hold.
             sp<TypedValue> value = new TypedValue();
             value->mType = TypedValue::TYPE_STRING;
             m.set("k", value);
         },
         false},
        {"map whose key holds a bracket",
         [&](FlattenableMap& m) {
             List<sp<FlattenableMap>> maps = listOf({bracketKey});
             m.set("k", maps);
         },
         false},
        {"string array that would end its entry",
         [](FlattenableMap& m) {
             // Joined in the form "[x,y]", these would give "[a],b;c]": the "]" inside the first
             // string closes the list early, and the ";" then ends the entry.
             List<String8> strings = listOf({String8("a]"), String8("b;c")});
             m.set("k", strings);
         },
         false},
        {"empty list (nothing stored, no line)",
         [](FlattenableMap& m) {
             List<int> none;
             m.set("k", none);
         },
         false},
    };
    LogCapture log;  // the refusals' lines stay out of the test's output
    for (const SetCase& c : cases) {
        sp<FlattenableMap> map = new FlattenableMap();
        // Set before the watch opens, so it isn't counted. It also gives "the same key again" an
        // entry to overwrite, from 1 to 2.
        map->set("old", 1);
        const FlattenableMap::Watch watch;
        c.set(*map);
        EXPECT_EQ(watch.sets(), 1u) << c.name;
        EXPECT_EQ(watch.setsNotStored(), c.stored ? 0u : 1u) << c.name;
        // Storing must not show up as reading, even for the value built from text: that text was
        // read before this watch began.
        EXPECT_EQ(watch.reads(), 0u) << c.name;
    }
}

// `exact` is about the text being taken whole, not about it being well formed: a repeated key and
// an unclosed "[" both count as exact.
struct ReadCase {
    const char* name;
    std::string text;
    bool exact;
};

TEST(WatchTest, EachReadSaysWhetherItTookItsWholeTextExactly) {
    // One character past the limit, and derived from the constant so that the case follows it if
    // it changes. The element below is built the same way.
    const std::string longKey(FlattenableMap::kMaxEntryLength + 1, 'k');
    const std::string longElement(TypedValue::kMaxElementLength + 1, 'e');
    std::string emptyMaps = "k=[";  // a map per byte: over the heap budget
    emptyMaps.append(64 * 1024, '\\');
    emptyMaps += "]@1634689642";
    const std::vector<ReadCase> cases = {
        {"empty text", "", true},
        {"entries as flatten() writes them", "a=1@1986621044;b=[x,y]@1634956402", true},
        {"nested maps", rivo_test::nestedText(3), true},
        {"a repeated key: the last wins", "a=1@1986621044;a=2@1986621044", true},
        {"a '[' that never closes", "a=[x@1987277938;b=1@1986621044", true},
        {"a value text without '@'", "a=1", false},
        {"an unknown type code", "a=1@12", false},
        {"text after the last entry without '='", "a=1@1986621044;tail", false},
        {"a key over the limit", longKey + "=1@1986621044", false},
        {"an element over the limit", "a=[" + longElement + ",x]@1634956402", false},
        {"a map at the nesting bound", rivo_test::nestedText(FlattenableMap::kMaxNestingDepth),
         false},
        {"over the heap budget", emptyMaps, false},
    };
    LogCapture log;
    for (const ReadCase& c : cases) {
        sp<FlattenableMap> map = new FlattenableMap();
        const FlattenableMap::Watch watch;
        map->unflatten(s8(c.text));
        // One unflatten() is one read whatever the text holds: two entries, nested maps or nothing
        // at all still give 1.
        EXPECT_EQ(watch.reads(), 1u) << c.name;
        EXPECT_EQ(watch.readsNotExact(), c.exact ? 0u : 1u) << c.name;
        // Entries that unflatten() puts into the map are not counted as calls of set().
        EXPECT_EQ(watch.sets(), 0u) << c.name;
    }
}

// Covers both ways to read a lone value text, create() and the constructor. One watch spans the
// two, so its totals add up: 1 read, then 2, of which 1 is not exact.
TEST(WatchTest, AValueTextIsARead) {
    LogCapture log;
    const FlattenableMap::Watch watch;
    const sp<TypedValue> exact = TypedValue::create(String8("[1,2]@1634299508"));
    EXPECT_EQ(watch.reads(), 1u);
    EXPECT_EQ(watch.readsNotExact(), 0u);
    const TypedValue outside(String8("no code"));
    EXPECT_EQ(watch.reads(), 2u);
    EXPECT_EQ(watch.readsNotExact(), 1u);
}

TEST(WatchTest, WatchesCountIndependentlyAndEndInAnyOrder) {
    LogCapture log;
    sp<FlattenableMap> map = new FlattenableMap();
    // Held by pointer because plain locals would end in reverse order, and this test needs the
    // outer watch to end first.
    auto outer = std::make_unique<FlattenableMap::Watch>();
    map->set("a=", 1);
    auto inner = std::make_unique<FlattenableMap::Watch>();
    map->set("b", 1);
    map->unflatten(String8("x"));
    // If ending this watch disturbed the inner one, the set of "c" would be lost and inner->sets()
    // would be 1 instead of 2. The refused "a=" came before the inner watch, hence its 0 refusals.
    outer.reset();  // before the inner one
    map->set("c", 1);
    EXPECT_EQ(inner->sets(), 2u);
    EXPECT_EQ(inner->setsNotStored(), 0u);
    EXPECT_EQ(inner->reads(), 1u);
    EXPECT_EQ(inner->readsNotExact(), 1u);
    // Opened after another watch has ended, it starts from zero and sees only "d", while the inner
    // watch counts the same call as its third.
    const FlattenableMap::Watch later;
    map->set("d", 1);
    EXPECT_EQ(later.sets(), 1u);
    EXPECT_EQ(inner->sets(), 3u);
}

// A map whose unflatten() reads through the library's own `reads` times.
class RereadingMap : public FlattenableMap {
public:
    explicit RereadingMap(int reads) : mReads(reads) {}
    void unflatten(const String8& text) override {
        // The qualified name calls the base version directly; an unqualified call would dispatch
        // back to this override and recurse without end.
        for (int i = 0; i < mReads; ++i) FlattenableMap::unflatten(text);
        set("read", true);
    }

private:
    int mReads;
};

TEST(WatchTest, OverridesAreCountedByWhatTheyCallOfTheLibrary) {
    for (int reads : {0, 1, 2}) {
        sp<FlattenableMap> map = new RereadingMap(reads);
        const FlattenableMap::Watch watch;
        // Called through a base pointer, so the override runs. With `reads` at 0 the library reads
        // nothing and the count stays 0, although unflatten() was called.
        map->unflatten(String8("a=1@1986621044"));
        EXPECT_EQ(watch.reads(), static_cast<size_t>(reads));
        EXPECT_EQ(watch.readsNotExact(), 0u);
        EXPECT_EQ(watch.sets(), 1u);  // the override's own set()
    }
}

// Even threads do only accepted work and odd ones only refused work, so counts leaking between
// threads would show in the totals or the refusals. Threads 0 and 2 expect 200 sets with 0
// refused, threads 1 and 3 expect 200 with 200 refused.
TEST(WatchTest, OtherThreadsAreNotCounted) {
    LogCapture log;
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is copied because the loop changes it while threads run; `wrong` is shared, and
        // stays alive until the joins below.
        threads.emplace_back([t, &wrong] {
            sp<FlattenableMap> map = new FlattenableMap();
            const FlattenableMap::Watch watch;
            for (int i = 0; i < kRounds; ++i) {
                map->set(t % 2 == 0 ? "k" : "k;", i);
                map->unflatten(String8(t % 2 == 0 ? "a=1@1986621044" : "a=1"));
            }
            const size_t bad = t % 2 == 0 ? 0 : kRounds;
            if (watch.sets() != kRounds || watch.setsNotStored() != bad ||
                watch.reads() != kRounds || watch.readsNotExact() != bad) {
                ++wrong;
            }
        });
    }
    // Joining comes before `wrong` is read, so every thread has reported. Destroying a std::thread
    // that is still joinable would end the program.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A logger that, for each library line, refuses one set() and reads one text
// of its own (once: its own lines come back to it).
thread_local bool tInLogger = false;
void loggerThatCallsTheLibrary(int, const char*, const char*) {
    // The refused set() and the inexact read below log lines themselves, which re-enter this
    // function; without the flag it would never stop. Being thread_local, the flag doesn't silence
    // the logger on other threads.
    if (tInLogger) return;
    tInLogger = true;
    sp<FlattenableMap> map = new FlattenableMap();
    map->set("in=logger", 1);
    map->unflatten(String8("junk"));
    tInLogger = false;
}

// The logger runs on this same thread in the middle of each call, while the watch is open. If its
// own calls were counted, sets() and reads() would both exceed 1.
TEST(WatchTest, WhatALoggerDoesIsNotCountedForTheCallItInterrupts) {
    rivo_test::setLogger(&loggerThatCallsTheLibrary);
    sp<FlattenableMap> map = new FlattenableMap();
    const FlattenableMap::Watch watch;
    map->set("a=b", 1);
    map->unflatten(String8("a=1"));
    // Put back before the checks, so that this logger is gone when later tests run.
    rivo_test::restoreLogger();
    EXPECT_EQ(watch.sets(), 1u);
    EXPECT_EQ(watch.setsNotStored(), 1u);
    EXPECT_EQ(watch.reads(), 1u);
    EXPECT_EQ(watch.readsNotExact(), 1u);
}

}  // namespace
}  // namespace android
