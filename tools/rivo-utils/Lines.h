// decode and check of one text, and of one text per line of a log: what
// each writes to standard output and to standard error.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include <FlattenableMap.h>
#include <utils/RefBase.h>

#include "Input.h"

namespace rivo_tool {

struct DecodeSettings {
    bool json = false;     // typed JSON instead of the tree
    bool compact = false;  // that JSON on one line
    bool lenient = false;  // show what is read whatever the findings
};

// A text read as the library reads it and judged as check judges it.
struct JudgedRead {
    android::sp<android::FlattenableMap> map;  // what the library reads
    // Lines for standard error, each ending in a newline: the findings
    // ("offset <K>: [key <path>: ]<finding>", K counted from 0 plus the
    // `offsetBase` given), as warnings ("warning: ...") when lenient.
    // Without the tool's "rivo-utils <command>: " and any line prefix.
    std::string messages;
    // The findings that keep the text from being read exactly: check's, but
    // for a string beginning with a '[' that never closes (which reads as
    // written); when check finds nothing, the lines the library logs.
    size_t findings = 0;
};
JudgedRead readJudged(std::string_view text, bool lenient, size_t offsetBase = 0);

// What decoding one text gives.
struct DecodedText {
    std::string out;       // the tree or the JSON and a newline; "" when not shown
    std::string messages;  // as JudgedRead's, then why the map cannot be shown
    size_t findings = 0;   // as JudgedRead's
    bool shown = false;
};

// The tree or the JSON of what `text` reads as: shown when there are no
// findings, or when lenient. Not shown either when the JSON writer refuses
// the map (a value of a type none of the ten).
DecodedText decodeText(std::string_view text, const DecodeSettings& settings,
                       size_t offsetBase = 0);

// Each line of `lines` after `prefix`, each ending in a newline (the last
// one gets one when it has none).
std::string prefixLines(const std::string& lines, const std::string& prefix);

// The findings of `text` as check writes them, "offset <K>: [key <path>: ]<finding>",
// one line each, offsets plus `offsetBase`; adds their number to `count`.
std::string checkText(std::string_view text, size_t offsetBase, size_t& count);

// Where output goes: standard output or error, or a test's text.
class Output {
public:
    virtual ~Output() = default;
    virtual void write(std::string_view text) = 0;
    // Makes what was written so far reach its reader.
    virtual void flush() = 0;
};

// An Output onto a stdio stream. Throws InputError when a write fails.
class StreamOutput : public Output {
public:
    explicit StreamOutput(std::FILE* stream) : mStream(stream) {}
    void write(std::string_view text) override;
    void flush() override;

private:
    std::FILE* mStream;
};

// How --lines finds the map text of a line.
struct LineSelection {
    // With --after: the map text starts after the first occurrence of
    // `after`, and lines without it are skipped. Without: every line that
    // is not blank is a map text.
    bool hasAfter = false;
    std::string after;
};

// The counts of one --lines run.
struct LinesSummary {
    size_t maps = 0;      // lines that held a map text
    size_t notShown = 0;  // of them, the lines left out (decode) or with findings (check)
    // Findings in all lines (check), or in the lines left out (decode, but
    // for lenient: there none keep a line from being shown).
    size_t findings = 0;
};

// decode --lines: for each line of `lines` that holds a map text, writes to
// `out` what decodeText() shows for it: with JSON, one compact object per
// line, {"line":N,"prefix":P,"map":M} ("prefix" only with --after: the line
// up to the map text; M as decode --json --compact writes it); as a tree,
// a line "line <N>:" (with --after, "line <N>: <prefix quoted>") and the
// tree. Each message goes to `err` as "rivo-utils decode: line <N>:
// [warning: ]...", offsets counted from the line's first byte. A line not shown
// is left out and the run goes on. Output is flushed before the reader
// waits for input and before each message. Throws InputError when the
// input cannot be read or the output written.
LinesSummary decodeLines(LineReader& lines, const LineSelection& selection,
                         const DecodeSettings& settings, Output& out, Output& err);

// check --lines: each finding of each line that holds a map text to `out`
// as "line <N>: offset <K>: ...", K counted from the line's first byte,
// flushed as decodeLines() does.
LinesSummary checkLines(LineReader& lines, const LineSelection& selection, Output& out);

}  // namespace rivo_tool
