/*
 * Checks strong reference counting with sp: when counts change, when the hooks run and that an
 * object dies exactly once. Base and Derived report to an Events that the test owns, because the
 * facts have to be readable after the object is gone. The first tests follow the counts through
 * copies, moves and conversions on one thread; the last two do so with several threads, and join
 * them before reading any result.
 */
#include <utils/RefBase.h>

#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace android {
namespace {

// What happened to the objects of one test.
struct Events {
    int firstRefs = 0;
    int lastStrongRefs = 0;
    int baseDestroyed = 0;
    int derivedDestroyed = 0;
};

class Base : public RefBase {
public:
    // The Events isn't owned and has to outlive the object, whose destructor still writes to it.
    explicit Base(Events* events) : mEvents(events) {}
    ~Base() override { ++mEvents->baseDestroyed; }

protected:
    void onFirstRef() override { ++mEvents->firstRefs; }
    void onLastStrongRef(const void*) override {
        // Objects that share an Events live one after another when this runs, so both counts are
        // equal unless this object's own destructor came first.
        EXPECT_EQ(mEvents->lastStrongRefs, mEvents->baseDestroyed)
            << "called before the destructor";
        ++mEvents->lastStrongRefs;
    }
    Events* const mEvents;
};

class Derived : public Base {
public:
    using Base::Base;
    // Rises only if deletion through an sp<Base> reaches the derived destructor.
    ~Derived() override { ++mEvents->derivedDestroyed; }
};

TEST(RefBaseTest, CountsFollowCopyMoveConversionAndReassignment) {
    Events events;
    // A plain pointer adds no reference, so it can watch the count without changing it; it is
    // valid only while some sp holds the object.
    Derived* const raw = new Derived(&events);
    {
        sp<Derived> a(raw);
        EXPECT_EQ(raw->getStrongCount(), 1);
        sp<Derived> copy(a);
        EXPECT_EQ(raw->getStrongCount(), 2);
        // A move hands the reference over, so the count stays 2 and the source becomes null.
        sp<Derived> moved(std::move(copy));
        EXPECT_EQ(raw->getStrongCount(), 2);
        EXPECT_EQ(copy, nullptr);  // NOLINT: a moved-from sp is null

        sp<Base> converted(a);
        EXPECT_EQ(raw->getStrongCount(), 3);
        sp<Base> convertedMove(std::move(moved));
        EXPECT_EQ(raw->getStrongCount(), 3);
        EXPECT_EQ(converted, convertedMove);
        EXPECT_EQ(converted, raw);

        sp<Base> other = sp<Base>::make(&events);
        // The count rises to 4: a, converted, convertedMove and now other.
        other = converted;  // releases its own object, which dies
        EXPECT_EQ(events.baseDestroyed, 1);
        EXPECT_EQ(raw->getStrongCount(), 4);
        sp<Base>& same = other;  // assignment to itself, out of the compiler's sight
        other = same;
        other = std::move(same);  // moving into itself changes nothing
        EXPECT_EQ(other, raw);
        EXPECT_EQ(raw->getStrongCount(), 4);
        // Three ways to let go, by null, by clear() and by assigning an empty sp, bring the count
        // from 4 to 1; only a is left.
        other = nullptr;
        converted.clear();
        convertedMove = sp<Base>();
        EXPECT_EQ(raw->getStrongCount(), 1);
        EXPECT_EQ(events.derivedDestroyed, 0);
    }
    EXPECT_EQ(events.derivedDestroyed, 1);
    // Two objects died: the one that other first held, and raw.
    EXPECT_EQ(events.baseDestroyed, 2);
}

TEST(RefBaseTest, LastStrongReferenceDestroysThroughVirtualDestructor) {
    Events events;
    {
        sp<Base> held(new Derived(&events));
        EXPECT_EQ(events.firstRefs, 1);
        sp<Base> second = held;
        EXPECT_EQ(events.firstRefs, 1) << "only the first reference";
        // second still holds the object, so neither the hook nor the destructor may run yet.
        held.clear();
        EXPECT_EQ(events.lastStrongRefs, 0);
        EXPECT_EQ(events.derivedDestroyed, 0);
    }
    EXPECT_EQ(events.lastStrongRefs, 1);
    EXPECT_EQ(events.derivedDestroyed, 1);
    EXPECT_EQ(events.baseDestroyed, 1);
}

TEST(RefBaseTest, CountsChangeFromSeveralThreadsAtOnce) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    Events events;
    sp<Base> shared = sp<Base>::make(&events);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([shared] {  // each thread holds its own copy
            for (int i = 0; i < kRounds; ++i) {
                // Each round adds one reference, moves it and drops it, so its net change is zero.
                // An update lost between threads would leave a wrong count or destroy the object
                // early.
                sp<Base> copy = shared;
                sp<Base> moved = std::move(copy);
                moved.clear();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // The threads' own copies are gone once they are joined, which leaves just this one.
    EXPECT_EQ(shared->getStrongCount(), 1);
    EXPECT_EQ(events.firstRefs, 1);
    shared.clear();
    EXPECT_EQ(events.baseDestroyed, 1);
    EXPECT_EQ(events.lastStrongRefs, 1);
}

TEST(RefBaseTest, LastReleaseOnAnotherThreadDestroysOnce) {
    Events events;
    for (int round = 0; round < 200; ++round) {
        sp<Base> a = sp<Base>::make(&events);
        sp<Base> b = a;
        // The lambda takes over b's reference, so exactly two remain, one per thread; it is
        // mutable because clear() changes the captured sp.
        std::thread other([held = std::move(b)]() mutable { held.clear(); });
        a.clear();
        // Either thread may be the last to let go. Joining before the next round keeps the plain
        // ints in Events from being written by two threads at once.
        other.join();
    }
    EXPECT_EQ(events.baseDestroyed, 200);
    EXPECT_EQ(events.lastStrongRefs, 200);
}

}  // namespace
}  // namespace android
