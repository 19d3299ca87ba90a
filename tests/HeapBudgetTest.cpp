// The heap budget of one read, held to the heap the read really takes at its
// peak: this program counts every block of its malloc family
// (bench/HeapCounter.h), and each read runs in a child process of its own, so
// that nothing else allocates while it is counted.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <string>

#include <gtest/gtest.h>

#include <FlattenableMap.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/Outcome.h"
#include "HeapCounter.h"
#include "HostileShapes.h"
#include "LogCapture.h"

namespace android {
namespace {

// The budget of one read of `length` bytes, as FlattenableMap.h states it.
size_t budgetOf(size_t length) {
    const size_t cap = FlattenableMap::kMaxHeapBytesPerRead;
    const size_t perRead = FlattenableMap::kHeapBytesPerRead;
    if (length > (cap - perRead) / FlattenableMap::kHeapBytesPerTextByte) return cap;
    return length * FlattenableMap::kHeapBytesPerTextByte + perRead;
}

// The budget charges each block as the allocator's size classes give it. When
// glibc's malloc reuses a free block too small to split, the caller gets up
// to two words more than that: allowed here up to 1/kAllocatorSlack of the
// budget (measured: 16 bytes over 8.9 MB in a child of this program, 4.5 KB in
// a process that had built its text beforehand; a read that leaves its room
// for entries uncharged goes 25 KB over).
constexpr size_t kAllocatorSlack = 1024;

// Drops the log lines; allocates nothing.
void dropLine(int, const char*, const char*) {}

// Reads `text` in a child process and ends it with 0 when the read's peak
// heap stays within the budget and, when `whole`, the read did not go over
// its budget (its record tells); otherwise 1, with the figures on stderr.
void expectReadWithinBudget(const std::string& text, bool whole) {
    EXPECT_EXIT(
        {
            const String8 source(text.c_str(), text.size());
            rivo_test::setLogger(&dropLine);
            sp<FlattenableMap> map = new FlattenableMap();
            const maptext::RecordWatch watch;
            bench::startHeapCount();
            map->unflatten(source);
            const bench::HeapUse use = bench::stopHeapCount();
            const bool overBudget = watch.readsOverBudget() != 0;
            const size_t budget = budgetOf(text.size());
            const bool within =
                use.peakTaken <= static_cast<int64_t>(budget + budget / kAllocatorSlack);
            if (!within || (whole && overBudget)) {
                std::fprintf(stderr, "text of %zu bytes: peak %lld bytes, budget %zu%s\n",
                             text.size(), static_cast<long long>(use.peakTaken), budget,
                             overBudget ? ", over the budget" : "");
                _exit(1);
            }
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

const bench::Shape& shapeNamed(const char* name) {
    for (const bench::Shape& shape : bench::hostileShapes()) {
        if (std::strcmp(shape.name, name) == 0) return shape;
    }
    ADD_FAILURE() << name;
    return bench::hostileShapes().front();
}

// This library's rule: the index of brackets that never close is made once
// per read and charged to its budget. Map arrays 64 deep around 99,000 '['
// (99,948 bytes) made one index per level before.
TEST(HeapBudgetTest, BracketsThatNeverCloseStayWithinTheBudget) {
    const std::string text = shapeNamed("unclosed_brackets").make(99948);
    ASSERT_EQ(text.size(), 99948u);
    expectReadWithinBudget(text, /*whole=*/true);
}

// This library's rule: no text, whatever its shape, takes more heap at the
// peak of its read than its budget, and a text of up to 4 KiB reads whole.
TEST(HeapBudgetTest, EveryShapeStaysWithinTheBudget) {
    constexpr size_t kWholeBytes = 4096;
    for (const bench::Shape& shape : bench::hostileShapes()) {
        for (const size_t bytes : {size_t{64}, kWholeBytes - 16, size_t{256} << 10}) {
            const std::string text = shape.make(bytes);
            SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(text.size()) + " bytes");
            expectReadWithinBudget(text, text.size() <= kWholeBytes);
        }
    }
}

// A value that a later one of the same key replaces during the read gives
// back all it was charged: a run of one key reads whole however long, within
// the budget, though each of its values costs more than 32 bytes per byte
// (empty maps and empty strings, a map array holding arrays and strings).
TEST(HeapBudgetTest, ReplacedValuesGiveTheirChargeBack) {
    const std::string entries[] = {
        "k=[" + std::string(40, '\\') + "]@1634689642",
        "k=[" + std::string(40, ',') + "]@1634956402",
        "k=[a=[" + std::string(20, ',') +
            "]@1634956402;b=[1,2,3]@1634299508;c=[d=[\\\\]@1634689642\\"
            "e=zzzzzzzzzzzzzzzzzzzzzzzz@1987277938]@1634689642\\]@1634689642",
        "k=a string of more than sixteen bytes@1987277938",
    };
    std::string text;
    for (size_t i = 0; text.size() < (size_t{256} << 10); ++i) text += entries[i % 4] + ";";
    expectReadWithinBudget(text, /*whole=*/true);
}

// FlattenableMap::valueAtPath takes the heap of the value it returns and
// nothing else: the blocks of the same value made from its own text (their
// sizes may differ by what glibc's malloc adds to a reused block), and no
// more at any moment of the call, on a text of the tool's example, on one
// past 4 KiB whose bound rules the budget out, and for every kind of value
// but the map array (whose maps take a chunk of values and the read's room
// for entries, as unflatten() takes them).
TEST(HeapBudgetTest, ValueAtPathTakesOnlyTheValueItReturns) {
    std::string example =
        "fps=30@1986621044;l=5000000000@1986817639;f=1.5@1986423924;b=true@1986161774;"
        "name=a string of more than sixteen bytes@1987277938;i=[1,2,3]@1634299508;"
        "j=[5,-1]@1634496103;u=[-1,7]@1635085422;s=[video,audio,meta]@1634956402;"
        "streams=[id=1@1986621044;size=1920x1080@1987277938\\id=2@1986621044;"
        "size=640x480@1987277938]@1634689642;";
    std::string big;
    for (size_t i = 0; big.size() < (size_t{64} << 10); ++i)
        big += "k" + std::to_string(i) + "=" + std::to_string(i) + "@1986621044;";
    const struct {
        const char* path;
        const char* valueText;
    } cases[] = {
        {"fps", "30@1986621044"},
        {"l", "5000000000@1986817639"},
        {"f", "1.5@1986423924"},
        {"b", "true@1986161774"},
        {"name", "a string of more than sixteen bytes@1987277938"},
        {"i", "[1,2,3]@1634299508"},
        {"j", "[5,-1]@1634496103"},
        {"u", "[-1,7]@1635085422"},
        {"s", "[video,audio,meta]@1634956402"},
        {"streams[1].size", "640x480@1987277938"},
    };
    for (const std::string& text : {example, example + big}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.path) + " in " + std::to_string(text.size()) + " bytes");
            EXPECT_EXIT(
                {
                    const String8 source(text.c_str(), text.size());
                    const String8 valueText(c.valueText);
                    bench::startHeapCount();
                    sp<TypedValue> made = TypedValue::create(valueText);
                    const bench::HeapUse own = bench::stopHeapCount();
                    bench::startHeapCount();
                    sp<TypedValue> found = FlattenableMap::valueAtPath(source, c.path);
                    const bench::HeapUse use = bench::stopHeapCount();
                    const bool same = found != nullptr && found->flatten() == made->flatten();
                    if (!same || use.allocations != own.allocations || use.peakTaken != use.taken) {
                        std::fprintf(stderr,
                                     "%s: %lld blocks, %lld bytes, at the peak %lld; the value "
                                     "%lld blocks\n",
                                     same ? "the same value" : "another value",
                                     static_cast<long long>(use.allocations),
                                     static_cast<long long>(use.taken),
                                     static_cast<long long>(use.peakTaken),
                                     static_cast<long long>(own.allocations));
                        _exit(1);
                    }
                    _exit(0);
                },
                ::testing::ExitedWithCode(0), "");
        }
    }
}

}  // namespace
}  // namespace android
