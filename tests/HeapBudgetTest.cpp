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

}  // namespace
}  // namespace android
