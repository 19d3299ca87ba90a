/*
 * Puts keys and values into a KeyedVector and checks its key order, replacement, lookup and
 * release of values. All tests but the last store Counted objects, each of which adds one to an
 * int of the test while it lives, so that int shows when the map lets go of a value. The int is
 * declared before the map, because destructors still write to it as the map goes. keysOf() turns
 * the keys, in index order, into strings that can be compared whole.
 */
#include <utils/KeyedVector.h>

#include <string>
#include <vector>

#include <utils/RefBase.h>
#include <utils/String8.h>

#include <gtest/gtest.h>

namespace android {
namespace {

// A value whose release can be seen from outside.
class Counted : public RefBase {
public:
    Counted(int v, int* live) : value(v), mLive(live) { ++*mLive; }
    ~Counted() override { --*mLive; }
    const int value;

private:
    int* const mLive;
};

using Map = KeyedVector<String8, sp<Counted>>;

std::vector<std::string> keysOf(const Map& map) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < map.size(); ++i) keys.emplace_back(map.keyAt(i).c_str());
    return keys;
}

TEST(KeyedVectorTest, KeepsKeyOrderWhateverTheOrderOfAdding) {
    // Bytes are ordered as unsigned: \xE9 is 233 and comes after z, 122, where a signed char would
    // put it, as -23, before A. A prefix comes before the longer key, so a stands before ab.
    const std::vector<std::string> sorted = {"", "A", "a", "ab", "b", "z", "\xE9"};
    const std::vector<std::vector<std::string>> orders = {
        sorted,                                  // ascending: appended in place
        {"\xE9", "z", "b", "ab", "a", "A", ""},  // descending
        {"b", "\xE9", "", "ab", "z", "A", "a"},
    };
    for (const auto& order : orders) {
        int live = 0;
        Map map;
        for (const std::string& key : order)
            map.add(String8(key.c_str()), sp<Counted>::make(0, &live));
        EXPECT_EQ(keysOf(map), sorted);
        for (size_t i = 0; i < sorted.size(); ++i) {
            EXPECT_EQ(map.indexOfKey(String8(sorted[i].c_str())), static_cast<ssize_t>(i));
        }
    }
}

TEST(KeyedVectorTest, AddAndReplaceValueForReplaceAnEqualKey) {
    int live = 0;
    Map map;
    map.add(String8("a"), sp<Counted>::make(1, &live));
    map.add(String8("b"), sp<Counted>::make(2, &live));

    EXPECT_EQ(map.add(String8("a"), sp<Counted>::make(10, &live)), 0);
    EXPECT_EQ(map.replaceValueFor(String8("b"), sp<Counted>::make(20, &live)), 1);
    EXPECT_EQ(map.replaceValueFor(String8("c"), sp<Counted>::make(30, &live)),
              2);  // new key: added

    EXPECT_EQ(keysOf(map), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(map.valueFor(String8("a"))->value, 10);
    EXPECT_EQ(map.valueAt(1)->value, 20);
    EXPECT_EQ(map.valueAt(2)->value, 30);
    // Five objects were made; 1 and 2 gave way to 10 and 20, which leaves three.
    EXPECT_EQ(live, 3) << "replaced values are released";

    // A value stored in the map may be given again for its own key.
    map.replaceValueFor(String8("c"), map.valueAt(2));
    // Old and new value are one object here, so it must survive its own replacement and still be
    // counted once.
    EXPECT_EQ(map.valueAt(2)->value, 30);
    EXPECT_EQ(live, 3);

    map.clear();
    EXPECT_EQ(live, 0) << "clear releases every value";
}

TEST(KeyedVectorTest, DestructionReleasesEveryValue) {
    int live = 0;
    {
        Map map;
        for (const char* key : {"x", "a long key beyond the inline limit", "m"}) {
            map.add(String8(key), sp<Counted>::make(0, &live));
        }
        EXPECT_EQ(live, 3);
    }
    EXPECT_EQ(live, 0);
}

TEST(KeyedVectorTest, IndexOfAbsentKeyIsNegative) {
    int live = 0;
    Map map;
    EXPECT_LT(map.indexOfKey(String8("a")), 0) << "empty";
    for (const char* key : {"b", "d", "f"}) map.add(String8(key), sp<Counted>::make(0, &live));
    // The absent keys fall before the first key, in both gaps and after the last key; bb also
    // begins with a key that is present.
    for (const char* absent : {"a", "c", "e", "g", "", "bb"}) {
        EXPECT_LT(map.indexOfKey(String8(absent)), 0) << absent;
    }
    EXPECT_EQ(map.removeItem(String8("d")), 1);
    EXPECT_LT(map.indexOfKey(String8("d")), 0);
    EXPECT_LT(map.removeItem(String8("d")), 0);
    EXPECT_EQ(keysOf(map), (std::vector<std::string>{"b", "f"}));
}

// replaceValueAt past the end changes nothing and says so.
TEST(KeyedVectorTest, ReplaceValueAtPastTheEndIsRefused) {
    KeyedVector<int, int> keyed;
    keyed.add(1, 10);
    // Index 1 equals the size, so it is the first index out of range.
    EXPECT_EQ(keyed.replaceValueAt(1, 20), BAD_INDEX);
    EXPECT_EQ(keyed.replaceValueAt(0, 30), 0);
    EXPECT_EQ(keyed.size(), 1u);
    EXPECT_EQ(keyed.valueAt(0), 30);
}

}  // namespace
}  // namespace android
