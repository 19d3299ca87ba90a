// The fixed texts of the map-text format: the log tag, the log lines of the
// reader, the writer and set(), and the messages of its fatal assertions.
// Crash logs and log readers see these texts, so they are fixed here once and
// do not depend on where the code that uses them stands. Also the bound on
// the log lines of one read or write, and this thread's writing state, which
// every log line puts aside while it is written.
#pragma once

#include <cstddef>

#include <FlattenableMap.h>
#include <android/log.h>
#include <utils/String8.h>

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// The tag of every log line of TypedValue and FlattenableMap. A constant of
// its own rather than the LOG_TAG macro, which the platform's headers define
// for themselves.
inline constexpr char kLogTag[] = "FlattenableMap";

// The fatal assertions end the process through the platform's fatal log
// assertion with these messages: a source location and a fixed text, as
// crash logs have always shown them.
inline constexpr char kUnknownTypeMessage[] =
    "common/utils/FlattenableMap.cpp:319 Should not be here. ";
inline constexpr char kValueTextWithoutAtMessage[] =
    "common/utils/FlattenableMap.cpp:335 CHECK(s != nullptr && e != nullptr) failed.";
inline constexpr char kSplitSizeMessage[] =
    "common/utils/FlattenableMap.cpp:343 CHECK(size > 0) failed.";

// The log lines (priority in brackets). Each takes the arguments its
// conversions name.
// [6] "<reader>unflatten over arena_maxclass <text> <length>": <reader> is ""
// for a key or value of a map text, "TypedValue " for an array element.
inline constexpr char kOverLengthFormat[] = "%sunflatten over arena_maxclass %s %zu";
inline constexpr char kOverLengthOfEntry[] = "";
inline constexpr char kOverLengthOfElement[] = "TypedValue ";
// [6] a map nested FlattenableMap::kMaxNestingDepth deep: its text and the bound.
inline constexpr char kOverDepthFormat[] = "unflatten over max nesting depth %s %d";
// [6] flatten() meeting a map nested FlattenableMap::kMaxNestingDepth deep,
// once per outermost call: the bound.
inline constexpr char kFlattenOverDepthFormat[] =
    "flatten over max nesting depth %d: the maps that deep are written as empty maps";
// [6] a read whose objects would take more heap than its budget: <reader>
// as above, the budget and the text's length, in bytes.
inline constexpr char kOverBudgetFormat[] =
    "%sunflatten over memory budget %zu bytes, text of %zu bytes: the rest is dropped";
// [6] the last line of a read that left log lines out: <reader>, how many.
inline constexpr char kLinesLeftOutFormat[] = "%sunflatten left out %zu more log lines";
// [6] the last line of a write (flatten()) that left log lines out: how many.
inline constexpr char kFlattenLinesLeftOutFormat[] = "flatten left out %zu more log lines";
// [5] a value text without '@' or with a type code that is none of the ten.
inline constexpr char kOutsideFormatFormat[] =
    "TypedValue \"%s\" is outside the value text format, kept as a string";
// [5] set() refusing a key, a value, a string value.
inline constexpr char kInvalidKeyFormat[] = "Key \"%s\"contains invalid character (= or ; or @)";
inline constexpr char kNullValueFormat[] =
    "Value for key \"%s\" is null or a string value without its string";
inline constexpr char kInvalidStringFormat[] = "Value \"%s\"contains invalid character (= or ;)";
// [5] set() refusing a map array one of whose maps' texts would not read back
// as that map: the map's index, the key, the reason (one of the two below).
inline constexpr char kMapArrayRefusedFormat[] =
    "Map %zu of map array \"%s\" would not read back (%s), nothing stored";
// [5] set() refusing a string array one of whose ';' would end the entry (it
// follows a ']' that closes the array early, or the array does not close
// within its text): the key.
inline constexpr char kUnbalancedStringArrayFormat[] =
    "String array \"%s\" would not read back (its brackets do not balance and an element holds ;), "
    "nothing stored";
// [5] flatten() writing a map of a map array as an empty map, as its text
// would not read back as that map: the map's index, the key ("" for a value
// written by TypedValue::flatten()), the reason, as above.
inline constexpr char kMapWrittenEmptyFormat[] =
    "Map %zu of map array \"%s\" would not read back (%s), written as an empty map";
// The reasons of the two map-array lines: the map's text does not balance its
// brackets; a key or string in it holds a '\' that the format does not write
// there.
inline constexpr char kBracketsDoNotBalance[] = "its brackets do not balance";
inline constexpr char kBackslashInKeyOrString[] = "a key or string in it holds \\";

// The text [begin, end) as a terminated text for a log line. The platform log
// keeps about 4 KiB of a message, so longer texts are cut here first; the line
// that reaches the log is the same.
String8 logText(const char* begin, const char* end);

// This library's rule for log lines: one read (an unflatten() or a
// TypedValue text constructor) or one write (the outermost flatten() or
// TypedValue::flatten() on a thread) writes at most
// FlattenableMap::kMaxLogLines of its lines; the others are only counted,
// and one last line gives their count.
class LogLineCap {
public:
    constexpr explicit LogLineCap(size_t limit) : mLimit(limit) {}
    // Whether the next line may be written; counts it either way.
    bool admit() {
        if (mWritten < mLimit) {
            ++mWritten;
            return true;
        }
        ++mLeftOut;
        return false;
    }
    // The lines not admitted.
    size_t leftOut() const { return mLeftOut; }

private:
    size_t mLimit;
    size_t mWritten = 0;
    size_t mLeftOut = 0;
};

// The state of the flatten() calls running on this thread. The maps of a map
// array are written through their virtual flatten(), whose signature is
// fixed, so the state crosses that call here rather than as a parameter.
struct FlattenNesting {
    int depth = 0;           // of the map whose flatten() runs; 0 for the outermost
    bool open = false;       // an outermost write runs (OutermostWrite)
    bool cutLogged = false;  // it has logged its depth line
    int quiet = 0;           // above 0 while set() tries maps out: no log lines
    LogLineCap lines{FlattenableMap::kMaxLogLines};  // of the outermost write
};
inline thread_local FlattenNesting tFlattenNesting;

// Marks the outermost write of this thread: made by every flatten() and
// TypedValue::flatten(), it opens the write when none runs and then, at its
// end, writes kFlattenLinesLeftOutFormat when lines were left out. The maps
// written inside it share its cap and its one depth line.
class OutermostWrite {
public:
    explicit OutermostWrite(FlattenNesting& nesting) : mNesting(nesting), mOpens(!nesting.open) {
        if (mOpens) {
            nesting.open = true;
            nesting.cutLogged = false;
            nesting.lines = LogLineCap(FlattenableMap::kMaxLogLines);
        }
    }
    ~OutermostWrite() {
        if (mOpens) close();
    }
    OutermostWrite(const OutermostWrite&) = delete;
    OutermostWrite& operator=(const OutermostWrite&) = delete;

private:
    void close();

    FlattenNesting& mNesting;
    const bool mOpens;
};

// The functions below write their line through __android_log_print with
// this thread's FlattenNesting and outcomes (Outcome.h) put aside (this
// library's rule): a logger that calls the library finds no write running,
// at depth 0 with no line counted, and what it does is not counted for the
// call it interrupts; the state is back once the line is written.

// Writes `line`, a whole message (Outcome.h writes the reader's and set()'s
// lines from their records), at `priority`.
void writeLogLine(int priority, const String8& line);

// Writes kFlattenOverDepthFormat with `bound`.
void logFlattenOverDepth(int bound);

// Writes kMapWrittenEmptyFormat (`format`) with the map's `index`, the
// terminated `key` and `reason`.
void logMapNotReadBack(const char* format, size_t index, const char* key, const char* reason);

}  // namespace maptext
}  // namespace android

// Ends the process with the fatal assertion `message` (one of the messages
// above) unless `cond` holds.
#define MAPTEXT_CHECK_OR_FATAL(cond, message) \
    ((cond) ? (void)0 : __android_log_assert(#cond, ::android::maptext::kLogTag, "%s", message))
