// What one read of a map or value text did (ReadRecord) and what one set()
// did (SetRecord), as data. The reader's and set()'s log lines are written
// from these records, and each finished read and set() is counted for its
// thread (ThreadTally), which FlattenableMap::Watch and RecordWatch look at.
#pragma once

#include <cstddef>
#include <cstdint>

#include <FlattenableMap.h>
#include <utils/String8.h>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// What a read met that it did not read as the text writes it.
enum class ReadEventKind : uint8_t {
    kKeyOverLength,      // a key over FlattenableMap::kMaxEntryLength: reading of its map stops
    kValueOverLength,    // a value that a ';' ends over that length: the same
    kElementOverLength,  // an array element over TypedValue::kMaxElementLength: it and the
                         // elements after it are dropped
    kElementNotEnded,    // an element that neither its separator nor a ']' ends: the same
    kOverDepth,          // a non-empty map nested FlattenableMap::kMaxNestingDepth deep: left empty
    kOutsideFormat,      // a value text without '@' or with a type code that is none of the ten:
                         // kept as a string
    kTextWithoutEntry,   // text after a map's last entry that holds no '=': dropped (no log line)
};
inline constexpr size_t kReadEventKinds = 7;

// One event of a read. [from, to) are byte offsets in the read's text: `from`
// where what the event names begins (the key, the value, the element, the
// map text, the value text, the dropped text), `to` the end of the text the
// log line quotes from there (the end of the map text or value text it lies
// in). `length` is the number the log line of an over-long key, value or
// element gives (for kElementNotEnded the length of the rest of its payload);
// 0 for the other kinds.
struct ReadEvent {
    ReadEventKind kind;
    size_t from;
    size_t to;
    size_t length;
};

// The record of one read: the first kKeptEvents events in the order the
// reader met them, the count of every kind, and the heap budget's stop.
// exact() holds when the text was read whole and as it is written: no event
// and no stop. (A repeated key, of which the last wins, and a '[' that never
// closes, which ends at the next ';', are read by the format's rules and are
// no events.)
class ReadRecord {
public:
    static constexpr size_t kKeptEvents = FlattenableMap::kMaxLogLines;

    // The record of a read of `textLength` bytes; `reader` is "" for a map
    // text, "TypedValue " for a value text (the start of its log lines).
    ReadRecord(const char* reader, size_t textLength) : m{reader, textLength} {}
    // A copy holds the kept events only: the slots after them hold nothing.
    ReadRecord(const ReadRecord& other) : m(other.m) { copyEvents(other); }
    ReadRecord& operator=(const ReadRecord& other) {
        m = other.m;
        copyEvents(other);
        return *this;
    }

    void add(const ReadEvent& event) {
        if (m.kept < kKeptEvents) mEvents[m.kept++] = event;
        ++m.counts[static_cast<size_t>(event.kind)];
        ++m.total;
    }
    // The read went over its budget of `budget` bytes: what was read before
    // stays, the rest is dropped. placeStop() then tells where.
    void stopOverBudget(size_t budget) {
        m.overBudget = true;
        m.budget = budget;
    }
    // The read over its budget stopped in the entry whose key begins at
    // offset `at`, the innermost one whose map stopped there; the first call
    // counts.
    void placeStop(size_t at) {
        if (m.stopPlaced) return;
        m.stopPlaced = true;
        m.overBudgetAt = at;
    }
    void setLinesLeftOut(size_t count) { m.linesLeftOut = count; }

    bool exact() const { return m.total == 0 && !m.overBudget; }
    size_t eventCount() const { return m.total; }
    size_t count(ReadEventKind kind) const { return m.counts[static_cast<size_t>(kind)]; }
    // The kept events: the first min(eventCount(), kKeptEvents).
    size_t keptEvents() const { return m.kept; }
    const ReadEvent& event(size_t index) const { return mEvents[index]; }
    bool overBudget() const { return m.overBudget; }
    // Where a read over its budget stopped: the offset of the key of the
    // entry it was reading (0 for a value text that no map of it stopped in).
    // The text before it was read as the events say.
    size_t overBudgetAt() const { return m.overBudgetAt; }
    size_t budget() const { return m.budget; }
    size_t textLength() const { return m.textLength; }
    // The log lines the read's cap left out (FlattenableMap::kMaxLogLines).
    size_t linesLeftOut() const { return m.linesLeftOut; }
    const char* reader() const { return m.reader; }

private:
    void copyEvents(const ReadRecord& other) {
        for (size_t i = 0; i < m.kept; ++i) mEvents[i] = other.mEvents[i];
    }

    // All but the events, copied whole.
    struct Summary {
        const char* reader;
        size_t textLength;
        size_t total = 0;
        size_t kept = 0;
        size_t counts[kReadEventKinds] = {};
        bool overBudget = false;
        bool stopPlaced = false;
        size_t overBudgetAt = 0;
        size_t budget = 0;
        size_t linesLeftOut = 0;
    } m;
    ReadEvent mEvents[kKeptEvents];  // the first m.kept are set
};

// The log line of `event` of a read whose text begins at `text` (the event's
// offsets are into it), without tag and priority (FormatTexts.h has the
// formats; the text quoted is cut at 4 KiB as logText() cuts it); empty for
// kTextWithoutEntry, which has none. Its priority: eventPriority().
String8 eventLine(const ReadEvent& event, const char* text);
int eventPriority(const ReadEvent& event);
// The error lines of a read that went over its budget and of one whose cap
// left lines out (kOverBudgetFormat, kLinesLeftOutFormat).
String8 overBudgetLine(const ReadRecord& record);
String8 linesLeftOutLine(const ReadRecord& record);

// What one set() did: stored its value, stored nothing (a list form given an
// empty list), or refused it, why.
enum class SetOutcome : uint8_t {
    kStored,
    kEmptyList,
    kInvalidKey,             // kInvalidKeyFormat: `text` is the key
    kNullValue,              // kNullValueFormat: `text` is the key
    kInvalidString,          // kInvalidStringFormat: `text` is the string
    kMapNotReadBack,         // kMapArrayRefusedFormat: `text` the key, `index`, `reason`
    kStringArrayNotReadBack  // kUnbalancedStringArrayFormat: `text` is the key
};

// The record of one set(). `text` (and `reason`) point into the caller's
// and the library's texts and are valid while set() runs.
struct SetRecord {
    SetOutcome outcome;
    const char* text = nullptr;
    size_t index = 0;
    const char* reason = nullptr;
};

// The warning line of a refusal (priority 5), without tag; empty for
// kStored and kEmptyList.
String8 refusalLine(const SetRecord& record);

// Ends a read: counts it for this thread and tells the innermost
// RecordWatch. Called by the public reads (unflatten(), TypedValue's text
// constructor) once their last log line is written.
void finishRead(const ReadRecord& record);
// Ends a set(): writes the refusal's log line (refusalLine()), counts it for
// this thread and tells the innermost RecordWatch.
void finishSet(const SetRecord& record);

// What the reads and set() calls of one thread have done since it started,
// counted as they end. Put aside, as FlattenNesting is, while a log line is
// written: what a logger does through the library is not counted for the
// call it interrupts.
struct ThreadTally {
    size_t sets = 0;
    size_t setsNotStored = 0;
    size_t setsRefused = 0;  // of those not stored, with a warning line
    size_t reads = 0;
    size_t readsNotExact = 0;
    size_t readsOverBudget = 0;
};

class RecordWatch;

// This thread's tally and its innermost RecordWatch (null when none).
struct ThreadOutcomes {
    ThreadTally tally;
    RecordWatch* watch = nullptr;
};
inline thread_local ThreadOutcomes tThreadOutcomes;

// What the reads and set() calls of this thread do while it lives, for the
// programs around the library (the tool, the fuzz harnesses, the tests),
// which link the library's objects: the counts of the public
// FlattenableMap::Watch, refusals, reads over their heap budget, the last read's record
// and the last refusal's line. Made, asked and destroyed on one thread; the
// innermost of several is told the records.
class RecordWatch {
public:
    RecordWatch();
    ~RecordWatch();
    RecordWatch(const RecordWatch&) = delete;
    RecordWatch& operator=(const RecordWatch&) = delete;

    size_t sets() const { return now().sets - mStart.sets; }
    size_t setsNotStored() const { return now().setsNotStored - mStart.setsNotStored; }
    size_t setsRefused() const { return now().setsRefused - mStart.setsRefused; }
    size_t reads() const { return now().reads - mStart.reads; }
    size_t readsNotExact() const { return now().readsNotExact - mStart.readsNotExact; }
    size_t readsOverBudget() const { return now().readsOverBudget - mStart.readsOverBudget; }
    // The record of the last read that ended while this watch was the
    // innermost; an empty record of an empty text before that.
    const ReadRecord& lastRead() const { return mLastRead; }
    // The log line of the last refusal made while this watch was the
    // innermost; empty before that.
    const String8& lastRefusal() const { return mLastRefusal; }

private:
    friend void finishRead(const ReadRecord& record);
    friend void finishSet(const SetRecord& record);
    static const ThreadTally& now() { return tThreadOutcomes.tally; }

    ThreadTally mStart;
    RecordWatch* mOuter;
    ReadRecord mLastRead{"", 0};
    String8 mLastRefusal;
};

}  // namespace maptext
}  // namespace android
