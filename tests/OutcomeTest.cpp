// The records of reads and set() calls (internal/Outcome.h): what they hold,
// with their offsets, and that the log lines are the records' lines.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/Outcome.h"
#include "LogCapture.h"
#include "TestSupport.h"

namespace android {
namespace {

using maptext::ReadEvent;
using maptext::ReadEventKind;
using maptext::ReadRecord;
using maptext::RecordWatch;
using rivo_test::LogCapture;
using rivo_test::LogLine;
using rivo_test::s8;
using rivo_test::str;

// The log lines the record's kept events give, in order, for a read of `text`.
std::vector<LogLine> linesOf(const ReadRecord& record, const std::string& text) {
    // An event gives its place as offsets, so `text` must be the same string that was read.
    std::vector<LogLine> lines;
    for (size_t i = 0; i < record.keptEvents(); ++i) {
        const ReadEvent& event = record.event(i);
        // This kind is recorded but not logged; a line for it here would break the comparison with
        // the log.
        if (event.kind == ReadEventKind::kTextWithoutEntry) continue;
        // LogCapture receives messages already cut to the logger's limit, so the expected message
        // is cut in the same way.
        lines.push_back({maptext::eventPriority(event), "FlattenableMap",
                         rivo_test::asLogged(str(maptext::eventLine(event, text.c_str())))});
    }
    return lines;
}

struct EventCase {
    const char* name;
    std::string text;
    ReadEvent event;  // the one event of the read
};

TEST(OutcomeTest, EachEventIsRecordedWithItsOffsetsAndGivesItsLogLine) {
    // Each of the three long strings is one byte over its limit, the shortest length that is
    // reported.
    const std::string longKey(FlattenableMap::kMaxEntryLength + 1, 'k');
    const std::string longValue(FlattenableMap::kMaxEntryLength + 1, 'v');
    const std::string longElement(TypedValue::kMaxElementLength + 1, 'e');
    std::string nested;
    for (int i = 0; i < FlattenableMap::kMaxNestingDepth; ++i) nested += "k=[";
    // Each level opens with the three bytes k=[, so the innermost map's text starts at three times
    // the depth bound. That text, x=1@1986621044, is 14 bytes long, which gives the end offset
    // expected below.
    const size_t deepest = nested.size();
    nested += "x=1@1986621044";
    for (int i = 0; i < FlattenableMap::kMaxNestingDepth; ++i) nested += "]@1634689642";
    // Events are written as kind, from, to, length, with `to` one past the last byte. In the first
    // case a=1@1986621044; takes 15 bytes, so the key starts at 15 and the event ends after the
    // two bytes of =1. For the long value and the long element, `to` is the end of the whole text:
    // 2 bytes before the value and 15 after it make the 17. `length` is the size of the key, value
    // or element concerned, and 0 for the other kinds.
    const std::vector<EventCase> cases = {
        {"key over the limit",
         "a=1@1986621044;" + longKey + "=1",
         {ReadEventKind::kKeyOverLength, 15, 15 + longKey.size() + 2, longKey.size()}},
        {"value over the limit",
         "a=" + longValue + ";b=1@1986621044",
         {ReadEventKind::kValueOverLength, 2, longValue.size() + 17, longValue.size()}},
        {"element over the limit",
         "a=[" + longElement + ",x]@1634956402",
         {ReadEventKind::kElementOverLength, 3, longElement.size() + 17, longElement.size()}},
        {"element not ended", "a=[x,y@1634956402", {ReadEventKind::kElementNotEnded, 5, 17, 1}},
        {"map at the nesting bound", nested, {ReadEventKind::kOverDepth, deepest, deepest + 14, 0}},
        {"value outside the format",
         "a=1@1986621044;b=xyz",
         {ReadEventKind::kOutsideFormat, 17, 20, 0}},
        {"text without an entry",
         "a=1@1986621044;tail",
         {ReadEventKind::kTextWithoutEntry, 15, 19, 0}},
    };
    for (const EventCase& c : cases) {
        // Log and watch are new for each case and stand before the read, so lines and counts of
        // one case do not reach the next.
        LogCapture log;
        const RecordWatch watch;
        sp<FlattenableMap> map = new FlattenableMap();
        map->unflatten(s8(c.text));
        const ReadRecord& record = watch.lastRead();
        // These two stop the test on failure, because event(0) is read next.
        ASSERT_EQ(record.eventCount(), 1u) << c.name;
        ASSERT_EQ(record.keptEvents(), 1u) << c.name;
        const ReadEvent& event = record.event(0);
        EXPECT_EQ(event.kind, c.event.kind) << c.name;
        EXPECT_EQ(event.from, c.event.from) << c.name;
        EXPECT_EQ(event.to, c.event.to) << c.name;
        EXPECT_EQ(event.length, c.event.length) << c.name;
        EXPECT_EQ(record.count(c.event.kind), 1u) << c.name;
        // Even text without an entry makes a read inexact, although its expected list of log lines
        // is empty.
        EXPECT_FALSE(record.exact()) << c.name;
        EXPECT_EQ(log.lines(), linesOf(record, c.text)) << c.name;
        EXPECT_EQ(watch.readsNotExact(), 1u) << c.name;
    }
}

TEST(OutcomeTest, ARecordKeepsTheFirstEventsAndCountsTheLinesLeftOut) {
    constexpr size_t kValues = ReadRecord::kKeptEvents + 5;
    std::string text;
    // Numbering from 100 keeps each key at four bytes and each entry at seven, so the value of
    // entry i starts at 7 * i + 5, which is 12 for k101.
    for (size_t i = 0; i < kValues; ++i) text += "k" + std::to_string(100 + i) + "=x;";
    LogCapture log;
    const RecordWatch watch;
    sp<FlattenableMap> map = new FlattenableMap();
    map->unflatten(s8(text));
    const ReadRecord& record = watch.lastRead();
    EXPECT_EQ(record.eventCount(), kValues);
    EXPECT_EQ(record.count(ReadEventKind::kOutsideFormat), kValues);
    EXPECT_EQ(record.keptEvents(), ReadRecord::kKeptEvents);
    EXPECT_EQ(record.event(1).from, 12u);  // the value of k101, after "k100=x;"
    EXPECT_EQ(record.linesLeftOut(), kValues - FlattenableMap::kMaxLogLines);
    // One line for each kept event and the lines left out add up to kValues only while kKeptEvents
    // equals kMaxLogLines; changing one constant alone breaks this test. The line with the number
    // left out comes last.
    std::vector<LogLine> expected = linesOf(record, text);
    expected.push_back(rivo_test::mapError(str(maptext::linesLeftOutLine(record))));
    EXPECT_EQ(log.lines(), expected);
}

TEST(OutcomeTest, AReadOverItsBudgetRecordsWhereItStopped) {
    // Entries of one map array each, of empty maps: the budget runs out in
    // some entry; what stands before it was read.
    std::string entry = "[";
    entry.append(1024, '\\');
    entry += "]@1634689642";
    std::string text;
    // Four-digit numbers give all entries the same length, which the division below relies on.
    for (int i = 0; i < 200; ++i) text += "k" + std::to_string(1000 + i) + "=" + entry + ";";
    LogCapture log;
    const RecordWatch watch;
    sp<FlattenableMap> map = new FlattenableMap();
    map->unflatten(s8(text));
    const ReadRecord& record = watch.lastRead();
    ASSERT_TRUE(record.overBudget());
    EXPECT_EQ(watch.readsOverBudget(), 1u);
    // Running out of budget is kept apart from the events and does not count as one.
    EXPECT_EQ(record.eventCount(), 0u);
    EXPECT_EQ(record.textLength(), text.size());
    // It stopped in the entry after the last one read whole, which the map
    // holds in part or not at all.
    const size_t entryLength = 6 + entry.size() + 1;
    // The key with its = takes 6 bytes, the entry 1037 and the ; one, so an entry is 1044 bytes
    // and the offset must be the start of one. An offset of 2088 would mean that entries 0 and 1
    // were read whole and the map holds 2 or 3.
    EXPECT_EQ(record.overBudgetAt() % entryLength, 0u);
    const size_t stoppedIn = record.overBudgetAt() / entryLength;
    EXPECT_TRUE(map->size() == stoppedIn || map->size() == stoppedIn + 1) << map->size();
    EXPECT_EQ(log.lines(),
              std::vector<LogLine>{rivo_test::mapError(str(maptext::overBudgetLine(record)))});
}

TEST(OutcomeTest, ARefusalIsRecordedWithItsLogLine) {
    LogCapture log;
    const RecordWatch watch;
    sp<FlattenableMap> map = new FlattenableMap();
    // The three calls end differently: the ; in the key is refused with a warning, the empty list
    // is not stored but gives no warning, and the last value is stored. Hence two calls not stored
    // and only one refused.
    map->set("a;b", 1);
    List<int> none;
    map->set("k", none);
    map->set("k", 1);
    EXPECT_EQ(watch.sets(), 3u);
    EXPECT_EQ(watch.setsNotStored(), 2u);
    EXPECT_EQ(watch.setsRefused(), 1u);
    ASSERT_EQ(log.lines().size(), 1u);
    // The refusal came first, so the two later calls must leave lastRefusal() as it was.
    EXPECT_EQ(log.lines()[0], rivo_test::mapWarning(str(watch.lastRefusal())));
    EXPECT_EQ(str(watch.lastRefusal()), "Key \"a;b\"contains invalid character (= or ; or @)");
}

TEST(OutcomeTest, OnlyTheInnermostWatchIsToldTheRecords) {
    LogCapture log;
    const RecordWatch outer;
    sp<FlattenableMap> map = new FlattenableMap();
    map->unflatten(String8("a=1"));
    {
        const RecordWatch inner;
        map->unflatten(String8("a=1@1986621044"));
        EXPECT_TRUE(inner.lastRead().exact());
        // The outer watch still counts the second read while the inner one lives; only the record
        // itself goes to the inner watch.
        EXPECT_EQ(outer.reads(), 2u);
    }
    // The value 1 without a type code is outside the format, so this is still the record of the
    // first read. The exact second read did not replace it once the inner watch was gone.
    EXPECT_EQ(outer.lastRead().count(ReadEventKind::kOutsideFormat), 1u);
    EXPECT_EQ(outer.readsNotExact(), 1u);
}

}  // namespace
}  // namespace android
