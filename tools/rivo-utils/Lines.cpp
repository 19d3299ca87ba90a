/*
 * Reads map texts, judges whether each is read exactly, and turns the result into output and
 * messages, for one text or for each line of a log. A text passes through readJudged() to
 * decodeText(), which holds the output back on findings unless lenient. The line mode shares one
 * loop that finds the map text in a line, counts it and hands it on with its position as the
 * offset base, so that reported offsets count from the line's first byte. Both line modes gather
 * their counts in one summary per run.
 */
#include "Lines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Check.h"
#include "Decode.h"
#include "Json.h"
#include "JsonBytes.h"
#include "LibraryLog.h"
#include "Text.h"

namespace rivo_tool {

namespace {

// "offset <K>: [key <path>: ]<message>\n".
std::string findingText(const Finding& f, size_t offsetBase) {
    return "offset " + std::to_string(offsetBase + f.offset) + ": " +
           (f.key.empty() ? "" : "key " + f.key + ": ") + f.message + "\n";
}

// Where the map text of `line` starts, or npos for a line that holds none.
size_t mapTextStart(std::string_view line, const LineSelection& selection) {
    // With `after` "map=" and the line "log map=a=1" the marker is found at 4, so the map text
    // starts at 8. A marker that ends the line gives the line's size: an empty map text, which
    // still counts as one.
    if (!selection.hasAfter) return isBlankLine(line) ? std::string_view::npos : 0;
    const size_t at = line.find(selection.after);
    return at == std::string_view::npos ? at : at + selection.after.size();
}

}  // namespace

std::string prefixLines(const std::string& lines, const std::string& prefix) {
    std::string out;
    size_t start = 0;
    while (start < lines.size()) {
        // The last line may have no newline; find() then gives npos, which min() cuts to the last
        // byte. For "a\nb" the second round starts at 2 and ends at 2. The loop condition keeps
        // size() - 1 from wrapping on an empty text.
        const size_t end = std::min(lines.find('\n', start), lines.size() - 1);
        out += prefix;
        out.append(lines, start, end - start + 1);
        start = end + 1;
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

JudgedRead readJudged(std::string_view text, bool lenient, size_t offsetBase) {
    JudgedRead result;
    CheckedRead read = readChecked(text);
    result.map = std::move(read.map);
    std::string problems;
    for (const Finding& f : read.findings) {
        // Such a finding is neither shown nor counted here, so it alone does not refuse the text;
        // checkText() does report it.
        if (f.readAsWritten) continue;
        problems += findingText(f, offsetBase);
        ++result.findings;
    }
    // What the reader logs, check finds too; should it find nothing, the
    // reader's log lines say what.
    if (result.findings == 0 && read.readerLineCount != 0) {
        for (const std::string& line : read.readerLines)
            problems += quotedLibraryLine(line.c_str()) + "\n";
        // The reader's count can exceed the lines it kept: with 10 logged and 3 kept, three are
        // quoted, "... and 7 more lines" follows, and the findings are 10.
        if (read.readerLineCount > read.readerLines.size()) {
            problems += "... and " +
                        std::to_string(read.readerLineCount - read.readerLines.size()) +
                        " more lines of the library's log\n";
        }
        result.findings = read.readerLineCount;
    }
    result.messages = lenient ? prefixLines(problems, "warning: ") : problems;
    return result;
}

DecodedText decodeText(std::string_view text, const DecodeSettings& settings, size_t offsetBase) {
    const JudgedRead read = readJudged(text, settings.lenient, offsetBase);
    DecodedText result;
    result.messages = read.messages;
    result.findings = read.findings;
    // Returns with `shown` false and `out` empty; the messages already say why.
    if (read.findings != 0 && !settings.lenient) return result;
    try {
        result.out =
            settings.json ? decodeJson(*read.map, settings.compact) : decodeTree(*read.map);
        // Reached only when the writer did not throw. A refusal leaves `shown` false, possibly
        // with no findings, which is how callers tell it from a text that was misread.
        result.shown = true;
    } catch (const InputError& e) {
        result.messages += std::string(e.what()) + "\n";
    }
    return result;
}

std::string checkText(std::string_view text, size_t offsetBase, size_t& count) {
    std::string out;
    for (const Finding& f : checkMapText(text)) {
        out += findingText(f, offsetBase);
        ++count;
    }
    return out;
}

void StreamOutput::write(std::string_view text) {
    // The stream may only buffer the bytes, so a failing write can first show up in flush().
    if (std::fwrite(text.data(), 1, text.size(), mStream) != text.size()) {
        throw InputError(std::string("cannot write the output: ") + std::strerror(errno));
    }
}

void StreamOutput::flush() {
    if (std::fflush(mStream) != 0) {
        throw InputError(std::string("cannot write the output: ") + std::strerror(errno));
    }
}

namespace {

// Calls handle(line, start, summary) for each line of `lines` that holds a
// map text, `start` where that starts, once the line is counted in
// summary.maps. `out` is flushed before each wait for input and at the end.
template <typename Handle>
LinesSummary forEachMapText(LineReader& lines, const LineSelection& selection, Output& out,
                            Handle handle) {
    // A log followed live can pause for long; flushing before each wait lets the results so far
    // reach their reader.
    lines.beforeWaiting([&out] { out.flush(); });
    LinesSummary summary;
    std::string_view line;
    while (lines.next(&line)) {
        const size_t start = mapTextStart(line, selection);
        if (start == std::string_view::npos) continue;
        ++summary.maps;
        handle(line, start, summary);
    }
    out.flush();
    return summary;
}

}  // namespace

LinesSummary decodeLines(LineReader& lines, const LineSelection& selection,
                         const DecodeSettings& settings, Output& out, Output& err) {
    DecodeSettings oneLine = settings;
    // Indented JSON would spread one object over several lines, so JSON is made compact here
    // whatever the caller asked.
    oneLine.compact = settings.json;
    return forEachMapText(
        lines, selection, out, [&](std::string_view line, size_t start, LinesSummary& summary) {
            const std::string number = std::to_string(lines.number());
            const std::string_view prefix = line.substr(0, start);
            DecodedText decoded = decodeText(line.substr(start), oneLine, start);
            if (!decoded.messages.empty()) {
                // Pushes out the results of earlier lines first, so that the message follows them
                // where both streams end in the same place.
                out.flush();
                err.write(
                    prefixLines(decoded.messages, "rivo-utils decode: line " + number + ": "));
            }
            if (!decoded.shown) {
                ++summary.notShown;
                // When lenient, findings do not keep a line back; it is missing only because the
                // map could not be written, so they are not counted.
                if (!settings.lenient) summary.findings += decoded.findings;
                return;
            }
            if (settings.json) {
                std::string object = "{\"line\":" + number;
                if (selection.hasAfter) object += ",\"prefix\":" + compactJsonText(prefix);
                object += ",\"map\":";
                decoded.out.pop_back();  // its newline
                out.write(object + decoded.out + "}\n");
            } else {
                out.write("line " + number + ":" + (selection.hasAfter ? " " + quote(prefix) : "") +
                          "\n" + decoded.out);
            }
        });
}

LinesSummary checkLines(LineReader& lines, const LineSelection& selection, Output& out) {
    return forEachMapText(
        lines, selection, out, [&](std::string_view line, size_t start, LinesSummary& summary) {
            // checkText() adds straight to the running total, so comparing it with the value
            // before tells whether this line had findings.
            const size_t before = summary.findings;
            const std::string findings = checkText(line.substr(start), start, summary.findings);
            if (summary.findings == before) return;
            ++summary.notShown;
            out.write(prefixLines(findings, "line " + std::to_string(lines.number()) + ": "));
        });
}

}  // namespace rivo_tool
