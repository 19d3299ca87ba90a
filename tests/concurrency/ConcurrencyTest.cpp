// Maps and values used by several threads at once, as the library allows:
// reading one map on many threads while others take and drop strong
// references into it, sharing values and nested maps between maps that
// different threads change, splitting different string values at the same
// time, and parsing nested text on several threads. Run under
// ThreadSanitizer (tsan preset) these show data races; in every build they
// check the results.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <android/log.h>
#include <utils/List.h>
#include <utils/String8.h>

#include "LogCapture.h"
#include "NestedMaps.h"

namespace android {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 2000;

// Runs `work(index)` on `count` threads that start together.
void runTogether(int count, const std::function<void(int)>& work) {
    std::atomic<int> waiting{count};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            work(i);
        });
    }
    for (std::thread& t : threads) t.join();
}

sp<FlattenableMap> leafMap(int id) {
    sp<FlattenableMap> map = new FlattenableMap();
    map->set("id", id);
    map->set("name", String8::format("leaf%d", id));
    return map;
}

// A map of every kind of value, two nested maps among them.
sp<FlattenableMap> richMap() {
    sp<FlattenableMap> map = new FlattenableMap();
    map->set("i", 7);
    map->set("l", 5000000000LL);
    map->set("f", 1.5f);
    map->set("b", true);
    map->set("s", "text");
    List<int> ints;
    ints.push_back(1);
    ints.push_back(2);
    map->set("ai", ints);
    List<String8> strings;
    strings.push_back(String8("p"));
    strings.push_back(String8("q"));
    map->set("as", strings);
    List<sp<FlattenableMap>> maps;
    maps.push_back(leafMap(1));
    maps.push_back(leafMap(2));
    map->set("m", maps);
    return map;
}

const char* const kRichKeys[] = {"i", "l", "f", "b", "s", "ai", "as", "m"};

TEST(ConcurrencyTest, ReadersOfOneMapWhileOthersTakeAndDropReferences) {
    const sp<FlattenableMap> map = richMap();
    const String8 text = map->flatten();
    std::atomic<int> wrongReads{0};

    runTogether(2 * kThreads, [&](int index) {
        for (int round = 0; round < kRounds; ++round) {
            if (index % 2 == 0) {  // reader
                for (const char* key : kRichKeys) {
                    if (!map->contains(key) || map->get(key) == nullptr) wrongReads.fetch_add(1);
                }
                if (map->contains("missing") || map->flatten() != text) wrongReads.fetch_add(1);
            } else {  // holder: strong references to values and nested maps
                std::vector<sp<TypedValue>> values;
                std::vector<sp<FlattenableMap>> nested;
                for (const char* key : kRichKeys) values.push_back(map->get(key));
                for (const sp<FlattenableMap>& leaf : *map->get("m")->mValue.mapList)
                    nested.push_back(leaf);
                for (const sp<FlattenableMap>& leaf : nested) {
                    if (leaf->get("id") == nullptr) wrongReads.fetch_add(1);
                }
            }
        }
    });

    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_EQ(map->flatten(), text);
    for (const char* key : kRichKeys) EXPECT_EQ(map->get(key)->getStrongCount(), 1) << key;
    for (const sp<FlattenableMap>& leaf : *map->get("m")->mValue.mapList) {
        EXPECT_EQ(leaf->getStrongCount(), 1);  // the list's own reference
    }
}

TEST(ConcurrencyTest, ValuesAndMapsSharedBetweenMapsOfDifferentThreads) {
    const sp<TypedValue> shared = TypedValue::create(String8("shared@1987277938"));
    const sp<FlattenableMap> sharedLeaf = leafMap(9);
    std::atomic<int> wrongTexts{0};

    runTogether(kThreads, [&](int index) {
        sp<FlattenableMap> own = new FlattenableMap();
        sp<FlattenableMap> reread = new FlattenableMap();
        for (int round = 0; round < kRounds; ++round) {
            own->set("s", shared);
            List<sp<FlattenableMap>> leaves;
            leaves.push_back(sharedLeaf);
            own->set("m", leaves);
            own->set("t", index);
            const String8 text = own->flatten();
            const String8 want = String8::format(
                "m=[id=9@1986621044;name=leaf9@1987277938]@1634689642;s=shared@1987277938;t=%d@"
                "1986621044",
                index);
            if (text != want) wrongTexts.fetch_add(1);
            reread->unflatten(text);
            if (reread->flatten() != want) wrongTexts.fetch_add(1);
            if (round % 2 == 0) own->set("s", "dropped");  // releases the shared value here
        }
    });

    EXPECT_EQ(wrongTexts.load(), 0);
    EXPECT_EQ(shared->getStrongCount(), 1);
    EXPECT_EQ(sharedLeaf->getStrongCount(), 1);
}

// The map text of `count` 32-bit integers: k1000=0, k1001=1, ...
std::string integerEntries(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ";") + std::string("k") + std::to_string(1000 + i) + "=" +
                std::to_string(i) + "@1986621044";
    }
    return text;
}

// The values of one read share blocks; the last of a block's values to go
// frees it, whichever thread lets it go. Every thread keeps every
// kThreads-th value, so each block's values are let go on all threads at
// once, after the map (on the main thread) has gone.
TEST(ConcurrencyTest, ReadValuesReleasedOnSeveralThreadsAtOnce) {
    constexpr int kCount = 100;
    const std::string text = integerEntries(kCount);
    std::atomic<int> wrongValues{0};
    for (int round = 0; round < 50; ++round) {
        std::vector<std::vector<sp<TypedValue>>> kept(kThreads);
        {
            sp<FlattenableMap> map = new FlattenableMap();
            map->unflatten(String8(text.c_str()));
            ASSERT_EQ(map->size(), static_cast<size_t>(kCount));
            for (int i = 0; i < kCount; ++i) kept[i % kThreads].push_back(map->valueAt(i));
        }
        runTogether(kThreads, [&](int index) {
            int i = index;
            for (sp<TypedValue>& value : kept[index]) {
                if (value->mValue.int32Value != i) wrongValues.fetch_add(1);
                value.clear();
                i += kThreads;
            }
        });
    }
    EXPECT_EQ(wrongValues.load(), 0);
}

// A map's release gives its pooled values' slots back a run of one block at
// a time. Here the values of one read are shared out to one map per thread,
// every kThreads-th value to each, and the maps go on all threads at once:
// the runs of every block are given back on several threads together, some
// while the read's own map still holds values of the same blocks.
TEST(ConcurrencyTest, MapsHoldingValuesOfOneReadReleasedOnSeveralThreadsAtOnce) {
    constexpr int kCount = 100;
    const std::string text = integerEntries(kCount);
    std::atomic<int> wrongValues{0};
    for (int round = 0; round < 50; ++round) {
        std::vector<sp<FlattenableMap>> maps(kThreads);
        sp<FlattenableMap> read = new FlattenableMap();
        read->unflatten(String8(text.c_str()));
        ASSERT_EQ(read->size(), static_cast<size_t>(kCount));
        for (int t = 0; t < kThreads; ++t) maps[t] = new FlattenableMap();
        for (int i = 0; i < kCount; ++i) {
            maps[i % kThreads]->set(read->keyAt(i).c_str(), read->valueAt(i));
        }
        // Half the rounds the read's map goes first; the others it goes with
        // the threads' maps.
        if (round % 2 == 0) read.clear();
        runTogether(kThreads + 1, [&](int index) {
            if (index == kThreads) {
                read.clear();
                return;
            }
            int i = index;
            for (size_t e = 0; e < maps[index]->size(); ++e, i += kThreads) {
                if (maps[index]->valueAt(e)->mValue.int32Value != i) wrongValues.fetch_add(1);
            }
            maps[index].clear();
        });
    }
    EXPECT_EQ(wrongValues.load(), 0);
}

TEST(ConcurrencyTest, SplitStringArrayOnDifferentValuesAtOnce) {
    std::atomic<int> wrongSlots{0};

    runTogether(kThreads, [&](int index) {
        const std::string tag = "t" + std::to_string(index);
        const std::string text = tag + "a,," + tag + "b," + tag + "c,," + tag + "d@1987277938";
        for (int round = 0; round < kRounds; ++round) {
            sp<TypedValue> value = TypedValue::create(String8(text.c_str()));
            char* slots[5] = {};
            value->splitStringArray(slots, 5);
            const std::string want[] = {tag + "a", tag + "b", tag + "c", tag + "d"};
            for (int i = 0; i < 4; ++i) {
                if (slots[i] == nullptr || want[i] != slots[i]) wrongSlots.fetch_add(1);
            }
            if (slots[4] != nullptr) wrongSlots.fetch_add(1);
        }
    });

    EXPECT_EQ(wrongSlots.load(), 0);
}

using rivo_test::filledLevels;

std::atomic<int> gErrorLines{0};
void countErrors(int priority, const char*, const char*) {
    if (priority == ANDROID_LOG_ERROR) gErrorLines.fetch_add(1);
}

TEST(ConcurrencyTest, NestingBoundHoldsPerParseOnSeveralThreads) {
    // Nested twice as deep as the bound, so every parse is cut.
    const int levels = 2 * FlattenableMap::kMaxNestingDepth;
    String8 text("k=1@1986621044");
    for (int i = 0; i < levels; ++i) text = String8::format("k=[%s]@1634689642", text.c_str());
    sp<FlattenableMap> alone = new FlattenableMap();
    gErrorLines = 0;
    rivo_test::setLogger(countErrors);
    alone->unflatten(text);
    const int wantLevels = filledLevels(alone);
    gErrorLines = 0;
    std::atomic<int> wrongDepths{0};

    runTogether(kThreads, [&](int) {
        sp<FlattenableMap> map = new FlattenableMap();
        for (int round = 0; round < kRounds / 20; ++round) {
            map->unflatten(text);
            if (filledLevels(map) != wantLevels) wrongDepths.fetch_add(1);
        }
    });
    rivo_test::restoreLogger();

    EXPECT_EQ(wantLevels, FlattenableMap::kMaxNestingDepth);
    EXPECT_EQ(wrongDepths.load(), 0);
    EXPECT_EQ(gErrorLines.load(), kThreads * (kRounds / 20));  // one line per parse
}

}  // namespace
}  // namespace android
