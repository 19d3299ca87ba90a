/*
 * Turns the records of reads and set() calls into log lines and counts those calls for their
 * thread. The line functions only build text from a record; finishSet() also writes its line,
 * while finishRead() just counts and passes the record on. Both work on tThreadOutcomes, where
 * RecordWatch links itself into a chain when made and leaves it when destroyed.
 */
#include "FlattenableMap/internal/Outcome.h"

#include <android/log.h>

#include "FlattenableMap/internal/FormatTexts.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

String8 eventLine(const ReadEvent& event, const char* text) {
    const String8 quoted = logText(text + event.from, text + event.to);
    switch (event.kind) {
        case ReadEventKind::kKeyOverLength:
        case ReadEventKind::kValueOverLength:
            return String8::format(kOverLengthFormat, kOverLengthOfEntry, quoted.c_str(),
                                   event.length);
        case ReadEventKind::kElementOverLength:
        case ReadEventKind::kElementNotEnded:
            return String8::format(kOverLengthFormat, kOverLengthOfElement, quoted.c_str(),
                                   event.length);
        case ReadEventKind::kOverDepth:
            return String8::format(kOverDepthFormat, quoted.c_str(),
                                   FlattenableMap::kMaxNestingDepth);
        case ReadEventKind::kOutsideFormat:
            return String8::format(kOutsideFormatFormat, quoted.c_str());
        case ReadEventKind::kTextWithoutEntry: return String8();
    }
    // Reached only by a value outside the enumerators; having no default case lets a compiler warn
    // when a new kind is not handled.
    return String8();
}

int eventPriority(const ReadEvent& event) {
    return event.kind == ReadEventKind::kOutsideFormat ? ANDROID_LOG_WARN : ANDROID_LOG_ERROR;
}

String8 overBudgetLine(const ReadRecord& record) {
    return String8::format(kOverBudgetFormat, record.reader(), record.budget(),
                           record.textLength());
}

String8 linesLeftOutLine(const ReadRecord& record) {
    return String8::format(kLinesLeftOutFormat, record.reader(), record.linesLeftOut());
}

String8 refusalLine(const SetRecord& record) {
    switch (record.outcome) {
        case SetOutcome::kStored:
        case SetOutcome::kEmptyList: return String8();
        case SetOutcome::kInvalidKey: return String8::format(kInvalidKeyFormat, record.text);
        case SetOutcome::kNullValue: return String8::format(kNullValueFormat, record.text);
        case SetOutcome::kInvalidString: return String8::format(kInvalidStringFormat, record.text);
        case SetOutcome::kMapNotReadBack:
            return String8::format(kMapArrayRefusedFormat, record.index, record.text,
                                   record.reason);
        case SetOutcome::kStringArrayNotReadBack:
            return String8::format(kUnbalancedStringArrayFormat, record.text);
    }
    return String8();
}

void finishRead(const ReadRecord& record) {
    ThreadOutcomes& outcomes = tThreadOutcomes;
    ++outcomes.tally.reads;
    if (!record.exact()) {
        ++outcomes.tally.readsNotExact;
        // exact() is false for a read over its budget, so counting inside this branch misses none.
        if (record.overBudget()) ++outcomes.tally.readsOverBudget;
    }
    // Copies the record; outer watches see this read in their counts but do not get its record.
    if (outcomes.watch != nullptr) outcomes.watch->mLastRead = record;
}

void finishSet(const SetRecord& record) {
    const bool refused =
        record.outcome != SetOutcome::kStored && record.outcome != SetOutcome::kEmptyList;
    if (refused) {
        const String8 line = refusalLine(record);
        writeLogLine(ANDROID_LOG_WARN, line);
        // Keeps the finished line rather than the record, whose text pointers are valid only while
        // set() runs.
        if (tThreadOutcomes.watch != nullptr) tThreadOutcomes.watch->mLastRefusal = line;
    }
    ThreadTally& tally = tThreadOutcomes.tally;
    ++tally.sets;
    // An empty list counts here but not as refused: it raises sets and setsNotStored, and writes
    // no line.
    if (record.outcome != SetOutcome::kStored) ++tally.setsNotStored;
    if (refused) ++tally.setsRefused;
}

// Copies the tally as it stands, so counts are differences: made at 5 sets and asked at 8, the
// watch reports 3.
RecordWatch::RecordWatch() : mStart(now()), mOuter(tThreadOutcomes.watch) {
    tThreadOutcomes.watch = this;
}

RecordWatch::~RecordWatch() {
    // Watches made in a scope end in the reverse order; one ended out of
    // order is taken out of the chain wherever it stands.
    RecordWatch** link = &tThreadOutcomes.watch;
    while (*link != nullptr && *link != this) link = &(*link)->mOuter;
    // With A, B and C made in that order, ending B first makes C's mOuter point to A. A watch not
    // found in the chain changes nothing.
    if (*link == this) *link = mOuter;
}

}  // namespace maptext
}  // namespace android
