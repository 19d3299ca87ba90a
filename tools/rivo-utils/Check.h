// check: what in a map text would not come back the same.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <FlattenableMap.h>
#include <utils/RefBase.h>

namespace rivo_tool {

// What check reports, one kind per row of kFindingKinds.
enum class FindingKind {
    kZeroByte,
    kTextWithoutEntry,
    kKeyOverLimit,
    kValueOverLimit,
    kBracketNeverCloses,
    kBracketOverSemicolon,
    kRepeatedKey,
    kValueWithoutAt,
    kUnknownTypeCode,
    kArrayNotEnclosed,
    kElementNotEnded,
    kElementOverLimit,
    kBackslashInsideElement,
    kBackslashAfterNoEntry,
    kMapTooDeep,
    kPayloadReadsOtherwise,
    kElementReadsOtherwise,
    kTypeCodeForm,
    kNewline,
};

// One kind of finding: its message, whose "{}" stand for the finding's own
// texts, in order (findingMessage()), and what check --help says of it.
struct FindingKindInfo {
    FindingKind kind;
    const char* message;
    const char* help;  // lines after the first are indented by four blanks
};

// Every kind, in the order of FindingKind.
extern const FindingKindInfo kFindingKinds[];
extern const size_t kFindingKindCount;

// The message of `kind` with its "{}" replaced by `parts`, in order.
std::string findingMessage(FindingKind kind, std::initializer_list<std::string> parts = {});

// The list check --help gives: "  - " and the help of each kind, a line each.
std::string findingKindsHelp();

struct Finding {
    size_t offset;        // byte offset into the whole text
    std::string key;      // the path of the entry it is in, as decode names it
                          // ("streams[1].id"); "" when it is in none
    std::string message;  // one line
    // What is read is as written all the same: a string value beginning with
    // a '[' that never closes.
    bool readAsWritten = false;
};

// Reads `text` with the library's own reader (FlattenableMap::unflatten()
// through its diagnostic observer, so entries, values, payloads and elements
// are cut exactly where the library cuts them) and reports, in offset order,
// a finding of each kind of kFindingKinds that applies. Finds nothing in a
// text that flatten() wrote unless one of those applies.
std::vector<Finding> checkMapText(std::string_view text);

// The map `text` reads as (what FlattenableMap::unflatten() gives) and the
// findings of checkMapText(text), from one reading.
struct CheckedRead {
    android::sp<android::FlattenableMap> map;
    std::vector<Finding> findings;
    // The log lines of what the library's reader met (from its record, the
    // first ReadRecord::kKeptEvents of them), and how many it wrote in all.
    std::vector<std::string> readerLines;
    size_t readerLineCount = 0;
};
CheckedRead readChecked(std::string_view text);

}  // namespace rivo_tool
