/*
 * Checks a doubly ended list for order, erasing, copying and destruction of its elements. Tracked
 * counts its live instances in an int owned by the test, so after each statement's temporaries are
 * gone the count equals the number of elements held. forwardValues() and backwardValues() read the
 * same list from opposite ends, so a link broken in just one direction still shows.
 */
#include <utils/List.h>

#include <vector>

#include <utils/String8.h>

#include <gtest/gtest.h>

namespace android {
namespace {

// An element that counts how many of its kind are alive.
struct Tracked {
    explicit Tracked(int v, int* live) : value(v), live(live) { ++*live; }
    // Copies have to count as well: a temporary given to push_back() lowers the count when it
    // dies, and without this increment the stored copy would go uncounted.
    Tracked(const Tracked& o) : value(o.value), live(o.live) { ++*live; }
    ~Tracked() { --*live; }
    int value;
    int* live;
};

template <typename T>
std::vector<int> forwardValues(const List<T>& list) {
    std::vector<int> out;
    for (auto it = list.begin(); it != list.end(); ++it) out.push_back(it->value);
    return out;
}

template <typename T>
std::vector<int> backwardValues(const List<T>& list) {
    std::vector<int> out;
    // end() refers to no element, so the iterator steps back before it is read. An empty list has
    // end() equal to begin() and gives no values.
    for (auto it = list.end(); it != list.begin();) out.push_back((--it)->value);
    return out;
}

TEST(ListTest, KeepsTheOrderOfAdding) {
    int live = 0;
    List<Tracked> list;
    list.push_back(Tracked(2, &live));
    list.insert(list.end(), Tracked(3, &live));  // before the end appends
    list.push_front(Tracked(1, &live));
    list.emplace_back(4, &live);
    // The list is 1, 2, 3, 4 here and ++begin() stands at 2; insertion goes before that position,
    // giving 1, 10, 2, 3, 4.
    list.insert(++list.begin(), Tracked(10, &live));
    EXPECT_EQ(forwardValues(list), (std::vector<int>{1, 10, 2, 3, 4}));
    EXPECT_EQ(backwardValues(list), (std::vector<int>{4, 3, 2, 10, 1}));
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(live, 5);
}

TEST(ListTest, EraseFirstRemovesAndFreesIt) {
    int live = 0;
    List<Tracked> list;
    for (int v : {1, 2, 3}) list.emplace_back(v, &live);
    // The result is the element after the erased one, which is now the first.
    const auto next = list.erase(list.begin());
    EXPECT_EQ(next->value, 2);
    EXPECT_EQ(next, list.begin());
    EXPECT_EQ(forwardValues(list), (std::vector<int>{2, 3}));
    EXPECT_EQ(backwardValues(list), (std::vector<int>{3, 2}));
    EXPECT_EQ(live, 2);

    list.erase(list.begin());
    list.erase(list.begin());
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    EXPECT_EQ(live, 0);
}

TEST(ListTest, CopiesAreIndependentAndInOrder) {
    List<String8> source;
    for (const char* s : {"a", "long enough to live on the heap", "c"})
        source.push_back(String8(s));

    List<String8> constructed(source);
    List<String8> assigned;
    assigned = source;  // copy assignment into an empty list appends in order
    // Both copies are complete before the source loses "a" and has its new first string changed. A
    // copy that shared nodes with the source would show one of these changes.
    source.erase(source.begin());
    source.begin()->append("!");

    for (const List<String8>* copy : {&constructed, &assigned}) {
        ASSERT_EQ(copy->size(), 3u);
        auto it = copy->begin();
        // The post-increment moves on but yields the old position, so each line reads one element
        // and leaves the iterator at the next.
        EXPECT_STREQ((it++)->c_str(), "a");
        EXPECT_STREQ((it++)->c_str(), "long enough to live on the heap");
        EXPECT_STREQ((it++)->c_str(), "c");
        EXPECT_EQ(it, copy->end());
    }
}

TEST(ListTest, ClearAndDestructionDestroyEveryElement) {
    int live = 0;
    List<Tracked>* owned = new List<Tracked>;  // owned through a plain pointer
    for (int v = 0; v < 5; ++v) owned->emplace_back(v, &live);
    List<Tracked> copy;
    copy = *owned;
    EXPECT_EQ(live, 10);

    // Five originals and five copies are alive; deleting the first list must take its own five and
    // leave those of the copy.
    delete owned;
    EXPECT_EQ(live, 5);
    copy.clear();
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(copy.empty());
    copy.emplace_back(7, &live);  // a cleared list is usable again
    EXPECT_EQ(forwardValues(copy), (std::vector<int>{7}));
}

}  // namespace
}  // namespace android
