// rivo-utils on logs: --lines, --after, per-line errors, streaming, get, and
// the smaller helpers of the command line. The tool's functions are called
// directly where they can be; the binary is run for arguments, exit statuses
// and what only a process shows (a line's output while its input is open).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <FlattenableMap.h>

#include "Get.h"
#include "Input.h"
#include "LibraryLog.h"
#include "Lines.h"
#include "Text.h"
#include "ToolRunner.h"

namespace {

using namespace rivo_tool;
using rivo_tool_test::Result;
using rivo_tool_test::run;
using rivo_tool_test::TempFile;

// An Output into a text.
class TextOutput : public Output {
public:
    // Copies the bytes at once, so the view passed in need not outlive the call. Calls join into
    // one text, which lets a test compare everything written to one Output in a single string.
    void write(std::string_view text) override { text_.append(text); }
    // Nothing is held back here, so a flush only counts. The count shows when the code under test
    // chose to flush.
    void flush() override { ++flushes_; }
    const std::string& text() const { return text_; }
    size_t flushes() const { return flushes_; }

private:
    std::string text_;
    size_t flushes_ = 0;
};

// The library's log lines go to the tool's catcher, as in the tool.
class ToolLines : public ::testing::Test {
protected:
    // Runs once, before the first test of this suite. The ToolLinesBinary tests do without the
    // fixture because they look at a separate process.
    static void SetUpTestSuite() { catchLibraryLog(); }
};

// A logcat excerpt: noise lines, two maps, one cut short (logcat cuts long
// lines), a blank line.
const char kExcerpt[] =
    "--------- beginning of main\n"
    "03-12 10:22:01.123  1234  1250 I CamSvc: params: fps=30@1986621044;name=cam0@1987277938\n"
    "03-12 10:22:01.124  1234  1250 D CamSvc: opening stream 0\n"
    "03-12 10:22:01.125  1234  1250 I CamSvc: params: s=[id=1@1986621044\n"
    "\n"
    "03-12 10:22:01.126  1234  1250 I CamSvc: params: streams=[id=2@1986621044]@1634689642\r\n";

const char kPrefix2[] = "03-12 10:22:01.123  1234  1250 I CamSvc: params: ";
const char kPrefix6[] = "03-12 10:22:01.126  1234  1250 I CamSvc: params: ";

// Selects the part of a line behind `text`. The flag and the text are set together; a default
// LineSelection instead takes each whole line as a map text, as the noisy case below shows.
LineSelection after(const char* text) {
    LineSelection selection;
    selection.hasAfter = true;
    selection.after = text;
    return selection;
}

// Settings for JSON output. A default DecodeSettings gives the tree form, which the tree test
// relies on.
DecodeSettings json(bool lenient = false) {
    DecodeSettings settings;
    settings.json = true;
    settings.lenient = lenient;
    return settings;
}

TEST_F(ToolLines, ReaderHandsOutEachLineWithItsNumber) {
    // Lines across the reader's 64 KiB reads, one longer than a read.
    const std::string longLine(200000, 'x');
    // Covers a line ended by \r\n, an empty line, the long line and a last line without a newline.
    // The long line starts at byte 4 and ends at byte 200003, so with 64 KiB reads it has to be
    // joined from four of them.
    const std::string text = "a\r\n\n" + longLine + "\nb\r\nlast";
    TempFile file(text);
    InputSource source;
    source.file = file.path();
    source.fileGiven = true;
    for (const bool fromFile : {true, false}) {
        // Both ways of making a reader, from a file and from a text in memory, must give the same
        // lines and numbers.
        std::unique_ptr<LineReader> lines =
            fromFile ? openLines(source) : std::make_unique<LineReader>(text);
        std::vector<std::string> got;
        std::string_view line;
        // Each view is copied into a string before next() is called again, so the comparison does
        // not depend on how long a view stays valid.
        while (lines->next(&line))
            got.push_back(std::to_string(lines->number()) + ":" + std::string(line));
        // The \r before a newline is dropped with it, an empty line is handed out and takes its
        // number, and "last" counts although no newline ends it.
        EXPECT_EQ(got, (std::vector<std::string>{"1:a", "2:", "3:" + longLine, "4:b", "5:last"}))
            << fromFile;
    }
    const std::vector<InputLine> nonBlank = nonBlankLines(" \t\nx\r\n\ny");
    ASSERT_EQ(nonBlank.size(), 2u);
    EXPECT_EQ(nonBlank[0].number, 2u);
    EXPECT_EQ(nonBlank[0].text, "x");
    EXPECT_EQ(nonBlank[1].number, 4u);
    // A last line ended by its newline makes no empty line after it; an
    // empty input has no line.
    for (const auto& [input, count] : {std::pair<const char*, size_t>{"a\n\n", 2}, {"", 0}}) {
        // "a\n\n" holds two lines, "a" and an empty one; the second newline ends the empty line
        // and starts no third.
        LineReader reader(input);
        std::string_view line;
        size_t got = 0;
        while (reader.next(&line)) ++got;
        EXPECT_EQ(got, count) << input;
    }
}

TEST_F(ToolLines, JsonLinesHoldLinePrefixAndMapAndLeaveOutTheCutLine) {
    LineReader lines(kExcerpt);
    TextOutput out, err;
    // Shown maps and findings go to separate outputs, so a cut line leaves no trace in the JSON.
    // The numbers in the output are those of the log, 2 and 6, not a count of the maps shown.
    const LinesSummary summary = decodeLines(lines, after("params: "), json(), out, err);
    EXPECT_EQ(out.text(),
              std::string("{\"line\":2,\"prefix\":\"") + kPrefix2 +
                  "\",\"map\":{\"fps\":{\"type\":\"int32\",\"value\":30},"
                  "\"name\":{\"type\":\"string\",\"value\":\"cam0\"}}}\n"
                  "{\"line\":6,\"prefix\":\"" +
                  kPrefix6 +
                  "\",\"map\":{\"streams\":{\"type\":\"map[]\",\"value\":[{\"id\":{\"type\":"
                  "\"int32\",\"value\":2}}]}}}\n");
    // Offsets count from the line's first byte: the '[' stands at 51.
    EXPECT_EQ(err.text(),
              "rivo-utils decode: line 4: offset 51: key s: this '[' never closes; the value "
              "ends at the next ';'\n"
              "rivo-utils decode: line 4: offset 51: key s: int32 payload \"[id=1\" reads as 0\n");
    EXPECT_EQ(summary.maps, 3u);
    EXPECT_EQ(summary.notShown, 1u);
    EXPECT_EQ(summary.findings, 2u);

    // Without --after the noise lines are map texts of their own, and the
    // prefix becomes part of the first key.
    LineReader all(kExcerpt);
    TextOutput allOut, allErr;
    const LinesSummary noisy = decodeLines(all, LineSelection(), json(), allOut, allErr);
    EXPECT_EQ(noisy.maps, 5u);
    EXPECT_EQ(noisy.notShown, 3u);
    EXPECT_EQ(allOut.text().find(std::string("{\"line\":2,\"map\":{\"") + kPrefix2 + "fps\":"), 0u)
        << allOut.text();
}

TEST_F(ToolLines, TreeIsHeadedByLineNumberAndPrefix) {
    LineReader lines(kExcerpt);
    TextOutput out, err;
    decodeLines(lines, after("params: "), DecodeSettings(), out, err);
    EXPECT_EQ(out.text(), std::string("line 2: \"") + kPrefix2 +
                              "\"\nfps: int32 30\nname: string \"cam0\"\n"
                              "line 6: \"" +
                              kPrefix6 + "\"\nstreams: map[] (1)\n  [0]\n    id: int32 2\n");
}

TEST_F(ToolLines, LenientShowsEveryLineWithTheFindingsAsWarnings) {
    LineReader lines(kExcerpt);
    TextOutput out, err;
    const LinesSummary summary = decodeLines(lines, after("params: "), json(true), out, err);
    EXPECT_EQ(summary.notShown, 0u);
    EXPECT_NE(out.text().find("{\"line\":4,"), std::string::npos) << out.text();
    EXPECT_EQ(err.text(),
              "rivo-utils decode: line 4: warning: offset 51: key s: this '[' never closes; the "
              "value ends at the next ';'\n"
              "rivo-utils decode: line 4: warning: offset 51: key s: int32 payload \"[id=1\" "
              "reads as 0\n");
}

// Bytes that are not UTF-8, in a string or in the prefix, are written in the
// bytes form: the line is shown, lenient or not.
TEST_F(ToolLines, BytesThatAreNotUtf8AreWrittenInTheBytesForm) {
    // The base64 form replaces the whole string, not just the bad byte. In the second case all
    // five bytes of the prefix, fe 20 70 3a 20, become "/iBwOiA=", while the value x beside it
    // stays a plain string.
    const struct {
        const char* text;
        const char* object;
    } cases[] = {
        {"p: s=\xff@1987277938\n",
         "{\"line\":1,\"prefix\":\"p: \",\"map\":{\"s\":{\"type\":\"string\",\"value\":{"
         "\"base64\":\"/w==\"}}}}\n"},
        {"\xfe p: s=x@1987277938\n",
         "{\"line\":1,\"prefix\":{\"base64\":\"/iBwOiA=\"},\"map\":{\"s\":{\"type\":\"string\","
         "\"value\":\"x\"}}}\n"},
    };
    for (const auto& c : cases) {
        for (const bool lenient : {false, true}) {
            // The plain second line shows that the bytes form applies to one string alone: the
            // line after it is written as usual, with number 2.
            LineReader lines(std::string(c.text) + "p: a=1@1986621044\n");
            TextOutput out, err;
            const LinesSummary summary = decodeLines(lines, after("p: "), json(lenient), out, err);
            EXPECT_EQ(err.text(), "") << c.text;
            EXPECT_EQ(out.text(), std::string(c.object) +
                                      "{\"line\":2,\"prefix\":\"p: \",\"map\":{\"a\":{\"type\":"
                                      "\"int32\",\"value\":1}}}\n")
                << c.text;
            // The bytes form loses nothing, so it counts as no finding. That is why strict and
            // lenient runs give the same output here.
            EXPECT_EQ(summary.notShown, 0u);
            EXPECT_EQ(summary.findings, 0u);
        }
    }
}

TEST_F(ToolLines, PrefixLinesEndsEveryLine) {
    // A last line without a newline is given one, so both inputs yield the same text. An empty
    // text has no line and stays empty instead of becoming a lone prefix.
    EXPECT_EQ(prefixLines("a\nb\n", "> "), "> a\n> b\n");
    EXPECT_EQ(prefixLines("a\nb", "> "), "> a\n> b\n");
    EXPECT_EQ(prefixLines("", "> "), "");
}

TEST_F(ToolLines, CheckNamesTheLogLineAndSkipsLinesWithoutTheText) {
    LineReader lines(kExcerpt);
    TextOutput out;
    const LinesSummary summary = checkLines(lines, after("params: "), out);
    EXPECT_EQ(out.text(),
              "line 4: offset 51: key s: this '[' never closes; the value ends at the next ';'\n"
              "line 4: offset 51: key s: int32 payload \"[id=1\" reads as 0\n");
    EXPECT_EQ(summary.maps, 3u);
    EXPECT_EQ(summary.findings, 2u);
}

// Output is flushed before each wait for input, not once per line.
TEST_F(ToolLines, OutputIsFlushedBeforeTheReaderWaits) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string text = "a=1@1986621044\nb=2@1986621044\n";
    // Both lines, 30 bytes together, are in the pipe before the reader starts, so its first read
    // can take them at once. The pipe holds that much without a reader, so this write does not
    // block.
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // With the write end closed the reader finds the end of the input after the two lines; left
    // open, decodeLines would wait for more forever.
    close(fds[1]);
    LineReader lines(fds[0], true, "the pipe");
    TextOutput out, err;
    decodeLines(lines, LineSelection(), json(), out, err);
    EXPECT_EQ(out.text(),
              "{\"line\":1,\"map\":{\"a\":{\"type\":\"int32\",\"value\":1}}}\n"
              "{\"line\":2,\"map\":{\"b\":{\"type\":\"int32\",\"value\":2}}}\n");
    // Before the first read, before the read that finds the end, at the end.
    EXPECT_EQ(out.flushes(), 3u);
}

// The map of the README's example.
const char kCamera[] =
    "name=cam0@1987277938;fps=30@1986621044;streams=[id=1@1986621044;size=1920x1080@1987277938\\"
    "id=2@1986621044;size=640x480@1987277938]@1634689642";

// Reads `text` with the library itself, to compare the tool's answers against. The size is passed
// along, so the text is not measured by a terminating zero. The result of unflatten is not looked
// at, so pass only texts known to be well formed.
android::sp<android::FlattenableMap> mapOf(const std::string& text) {
    android::sp<android::FlattenableMap> map = new android::FlattenableMap;
    map->unflatten(android::String8(text.data(), text.size()));
    return map;
}

TEST_F(ToolLines, PathsLeadToValuesAndMapsAsDecodeNamesThem) {
    const android::sp<android::FlattenableMap> camera = mapOf(kCamera);
    // findPath reads the text on its own, so its value is a different object from the one in
    // `camera`. The two are compared by their flattened form, not by address.
    const PathTarget fps = findPath(kCamera, "fps");
    ASSERT_NE(fps.value, nullptr);
    EXPECT_EQ(fps.value->flatten(), camera->get("fps")->flatten());
    // Indexes count from 0, so [1] is the map with id=2. A path ending in an index leads to a map
    // and leaves `value` null; a path ending in a key sets `value`.
    const PathTarget map = findPath(kCamera, "streams[1]");
    ASSERT_NE(map.map, nullptr);
    EXPECT_EQ(map.value, nullptr);
    EXPECT_EQ(map.map->size(), 2u);
    EXPECT_EQ(bytesOf(map.map->flatten()), "id=2@1986621044;size=640x480@1987277938");
    const PathTarget size = findPath(kCamera, "streams[1].size");
    ASSERT_NE(size.value, nullptr);
    EXPECT_EQ(bytesOf(*size.value->mValue.stringValue), "640x480");

    // Keys that need quotes, and bare keys holding '[' and '.'.
    const char odd[] =
        "a b=[c=1@1986621044]@1634689642;k[x=2@1986621044;k=[n.m=3@1986621044]@1634689642";
    // A bare '[' or '.' does not by itself end a key; the keys present decide. "k[x" is found as
    // one key although a key k exists as well, "k[0]" indexes k, and "n.m" is one key inside that
    // map. A key with a blank has to be quoted.
    EXPECT_EQ(findPath(odd, "\"a b\"[0].c").value->mValue.int32Value, 1);
    EXPECT_EQ(findPath(odd, "k[x").value->mValue.int32Value, 2);
    EXPECT_EQ(findPath(odd, "k[0].n.m").value->mValue.int32Value, 3);

    // Each message repeats the path in quoted form and then names the part that failed. A key
    // further in is named with the way to it, as in streams[0].nope. The empty path asks for a key
    // with an empty name, not for the whole map.
    const struct {
        const char* path;
        const char* message;
    } missing[] = {
        {"nope", "nothing at \"nope\": no key nope"},
        {"streams[2].id",
         "nothing at \"streams[2].id\": key streams holds 2 maps, none at index 2"},
        {"streams[0].nope", "nothing at \"streams[0].nope\": no key streams[0].nope"},
        {"fps[0]",
         "nothing at \"fps[0]\": key fps holds int32, not map[]: only a map array has maps to "
         "index"},
        {"streams[0]x",
         "nothing at \"streams[0]x\": after streams[0], the path holds neither '.' "
         "nor its end"},
        {"\"fps",
         "nothing at \"\\\"fps\": the key at byte 0 of the path is not quoted as the tree quotes "
         "keys"},
        {"", "nothing at \"\": no key \"\""},
    };
    for (const auto& c : missing) {
        // findPath reports failure by throwing, so returning at all is the error. ADD_FAILURE
        // records it without ending the test, and the remaining paths are still tried.
        try {
            findPath(kCamera, c.path);
            ADD_FAILURE() << c.path;
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.path;
        }
    }
}

TEST_F(ToolLines, UnquoteReadsWhatQuoteWrites) {
    for (const std::string& text : {std::string(""), std::string("a b"), std::string("\"\\\n\r\t"),
                                    std::string("\x01\x7f\xff"), std::string("caf\xc3\xa9")}) {
        std::string back;
        // The "[0]" behind the closing quote stands for the rest of a path. unquote must stop at
        // the quote and return the bytes it used: for a b, the text "a b"[0] has 8 bytes and the
        // result is 5.
        const std::string quoted = quote(text) + "[0]";
        EXPECT_EQ(unquote(quoted, &back), quoted.size() - 3) << quoted;
        EXPECT_EQ(back, text) << quoted;
    }
    std::string ignored;
    // No opening quote, no closing quote, an unknown escape, \x with one digit, and a backslash at
    // the very end. 0 is free to mean failure because even an empty quoted text uses two bytes.
    for (const char* bad : {"abc", "\"abc", "\"a\\q\"", "\"\\x4\"", "\"\\"}) {
        EXPECT_EQ(unquote(bad, &ignored), 0u) << bad;
    }
}

TEST_F(ToolLines, FileNamesAreToldFromTexts) {
    // These hold a slash or end in a dot and one to four characters.
    for (const char* name :
         {"log.txt", "excerpt.json", "./excerpt", "/tmp/x", "a.b.c", "logcat.1"}) {
        EXPECT_TRUE(looksLikeFileName(name)) << name;
    }
    // A dot alone is not enough: the ending of x.toolong has seven characters, "trailing." has
    // none, and a blank rules out "with blank.txt". Where between four and seven the limit lies is
    // not pinned down here.
    for (const char* text :
         {"", "-", "junk", "a=1@1986621044", "x.toolong", "with blank.txt", "trailing."}) {
        EXPECT_FALSE(looksLikeFileName(text)) << text;
    }
}

TEST_F(ToolLines, NearestNameIgnoresTheCaseOfLetters) {
    const std::vector<const char*> names = {"RIVO_ERROR_START_FAIL", "decode"};
    // Case alone, one letter left out, and two letters swapped in the other case still find the
    // name. With nothing close enough the result is null, so a caller must test it before printing
    // a suggestion.
    EXPECT_STREQ(nearestName("rivo_error_start_fail", names), "RIVO_ERROR_START_FAIL");
    EXPECT_STREQ(nearestName("RIVO_EROR_START_FAIL", names), "RIVO_ERROR_START_FAIL");
    EXPECT_STREQ(nearestName("DECDOE", names), "decode");
    EXPECT_EQ(nearestName("frobnicate", names), nullptr);
}

// ---- The binary ------------------------------------------------------------

TEST(ToolLinesBinary, ArgumentsAndExitStatuses) {
    const TempFile excerpt(kExcerpt);
    // In these rows status 1 goes with input that has findings or a name or path that leads
    // nowhere, and 2 with arguments or files that cannot be used. In the repeated key rows the
    // second a stands at offset 15, after 14 bytes of the first entry and its ';'.
    const struct {
        std::vector<std::string> args;
        int status;
        // Empty has two meanings: with status 0 the output is not compared, with any other status
        // it must be empty.
        std::string out;
        std::string err;  // "" for any
    } cases[] = {
        {{"get", "streams[1].size", kCamera}, 0, "string \"640x480\"\n", ""},
        {{"get", "fps", "--compact", kCamera}, 0, "{\"type\":\"int32\",\"value\":30}\n", ""},
        {{"get", "streams[0]", kCamera}, 0, "id: int32 1\nsize: string \"1920x1080\"\n", ""},
        {{"get", "streams[5]", kCamera},
         1,
         "",
         "rivo-utils get: nothing at \"streams[5]\": key streams holds 2 maps, none at index 5\n"},
        {{"get", "a", "a=1@1986621044;a=2@1986621044"},
         1,
         "",
         "rivo-utils get: offset 15: key a: repeated key a (first at offset 0): the last one "
         "wins\nrivo-utils get: 1 finding: the text is not read exactly; nothing shown "
         "(--lenient shows what is read)\n"},
        {{"get", "--lenient", "a", "a=1@1986621044;a=2@1986621044"},
         0,
         "int32 2\n",
         "rivo-utils get: warning: offset 15: key a: repeated key a (first at offset 0): the last "
         "one wins\n"},
        {{"get"}, 2, "", ""},
        {{"decode", "--lines", "--after", "params: ", "-f", excerpt.path()},
         1,
         std::string("line 2: \"") + kPrefix2 + "\"\nfps: int32 30\nname: string \"cam0\"\n" +
             "line 6: \"" + kPrefix6 + "\"\nstreams: map[] (1)\n  [0]\n    id: int32 2\n",
         ""},
        {{"decode", "--lines", "--lenient", "--after", "params: ", "-f", excerpt.path()},
         0,
         "",
         ""},
        {{"check", "--lines", "--after", "params: ", "-f", excerpt.path()},
         1,
         "line 4: offset 51: key s: this '[' never closes; the value ends at the next ';'\n"
         "line 4: offset 51: key s: int32 payload \"[id=1\" reads as 0\n",
         "rivo-utils check: 2 findings\n"},
        {{"decode", "--after", "params: ", "a=1@1986621044"}, 2, "", ""},
        {{"decode", "--lines", "--after", "", "a=1@1986621044"},
         2,
         "",
         "rivo-utils decode: --after needs a text that is not empty (see rivo-utils decode "
         "--help)\n"},
        {{"decode", "--jsn", "a=1@1986621044"},
         2,
         "",
         "rivo-utils: unknown option \"--jsn\"; did you mean '--json'? (see rivo-utils decode "
         "--help)\n"},
        {{"check", "--line", "a=1@1986621044"},
         2,
         "",
         "rivo-utils: unknown option \"--line\"; did you mean '--lines'? (see rivo-utils check "
         "--help)\n"},
        {{"--jsn", "decode"},
         2,
         "",
         "rivo-utils: unknown option \"--jsn\" before the subcommand (see rivo-utils --help)\n"},
        {{"decode", "excerpt.log"},
         2,
         "",
         "rivo-utils decode: no such file \"excerpt.log\", and holding no '=' it is no text to "
         "read either (see rivo-utils decode --help)\n"},
        {{"encode", "/nonexistent/map.json"}, 2, "", ""},
        {{"event", "RIVO_EROR_START_FAIL"},
         1,
         "",
         "rivo-utils event: \"RIVO_EROR_START_FAIL\" is neither a code (a 32-bit number in "
         "decimal or 0x hexadecimal) nor the name of one; did you mean 'RIVO_ERROR_START_FAIL'? "
         "(see rivo-utils event --list)\n"},
        {{"dataspace", "HAL_DATASPACE_STANDARD_BT709|HAL_DATASPACE_TRANSFER_SRBG"},
         1,
         "",
         "rivo-utils dataspace: \"HAL_DATASPACE_TRANSFER_SRBG\" is neither a dataspace value (a "
         "32-bit number in decimal or 0x hexadecimal) nor a name of one; did you mean "
         "'HAL_DATASPACE_TRANSFER_SRGB'? (see rivo-utils dataspace --list)\n"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        std::string shown;
        // Cuts each argument to 30 bytes, so a long map text does not swamp the failure message.
        for (const std::string& a : c.args) shown += a.substr(0, 30) + " ";
        EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
        if (!c.out.empty() || c.status != 0) {
            EXPECT_EQ(r.out, c.out) << shown;
        }
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err) << shown;
        }
    }
    // The summary of the lines left out comes last.
    const Result cut =
        run({"decode", "--lines", "--json", "--after", "params: ", "-f", excerpt.path()});
    // Findings come first on the error output, so the last "rivo-utils decode: " marks where the
    // summary starts. If it were absent, rfind would return npos and substr would throw, which
    // also fails the test.
    EXPECT_EQ(cut.err.substr(cut.err.rfind("rivo-utils decode: ")),
              "rivo-utils decode: 1 of 3 lines with a map text not shown (2 findings: not read "
              "exactly; --lenient shows what is read)\n");
}

// Through jq and back: the JSON lines are a JSON stream that jq reads whole.
TEST(ToolLinesBinary, JsonLinesAreAStreamJqReads) {
    if (std::system("jq --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "jq not installed";
    const TempFile excerpt(kExcerpt);
    // The shell needs the quotes to keep the blank after "params:". The path goes in unquoted, so
    // it must hold no blanks or shell characters. Findings are discarded, leaving only JSON in the
    // pipe.
    const std::string command = std::string(RIVO_UTILS_BINARY) +
                                " decode --lines --json --after 'params: ' -f " + excerpt.path() +
                                " 2>/dev/null | jq -c .";
    int status = 0;
    const std::string viaJq = rivo_tool_test::runShell(command, &status);
    // This is the status of jq, the last command of the pipeline. The 1 that decode returns
    // because of the cut line does not appear here.
    EXPECT_EQ(status, 0);
    const Result direct =
        run({"decode", "--lines", "--json", "--after", "params: ", "-f", excerpt.path()});
    // jq -c prints each value compactly on a line of its own, so equal texts mean that the tool's
    // lines already have that form.
    EXPECT_EQ(viaJq, direct.out);
    EXPECT_EQ(rivo_tool_test::countLines(viaJq), 2u);
}

// Reads from `fd` until `wanted` bytes arrived, waiting at most 20 s in all.
std::string readWithin(int fd, size_t wanted) {
    std::string got;
    for (int waits = 0; got.size() < wanted && waits < 200; ++waits) {
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll uses up one round and is tried again. A closed write
        // end wakes poll too, and the read then returns 0.
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// A line's output arrives while the input is still open.
TEST(ToolLinesBinary, LineOutputArrivesWhileTheInputStaysOpen) {
    for (const char* command : {"decode", "check"}) {
        // `in` carries the test's lines to the child and `out` brings its output back; index 0 is
        // the read end of each.
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // The child must drop its own copy of the write end, or its standard input would never
            // reach the end.
            close(in[1]);
            close(out[0]);
            const bool decode = std::string(command) == "decode";
            // No text or file is named, so the tool reads standard input. For check the
            // conditional yields the null pointer that ends the argument list, and the one after
            // it is not reached.
            execl(RIVO_UTILS_BINARY, RIVO_UTILS_BINARY, command, "--lines",
                  decode ? "--json" : nullptr, nullptr);
            // Reached only if execl fails. _exit keeps the child from running the exit handlers
            // and flushing the buffers it copied from the test process.
            _exit(127);
        }
        // The parent gives up the child's ends. With out[1] still open here, a child that died
        // would show no end of output and readWithin would wait out its full time.
        close(in[0]);
        close(out[1]);
        // check prints only findings, so its line needs one: the x at offset 2 does not read as an
        // int32. A clean line would leave nothing to wait for.
        const std::string first = std::string(command) == "decode"
                                      ? "a=1@1986621044\n"
                                      : "a=x@1986621044\n";  // a finding for check
        ASSERT_EQ(write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
        const std::string expected =
            std::string(command) == "decode"
                ? "{\"line\":1,\"map\":{\"a\":{\"type\":\"int32\",\"value\":1}}}\n"
                : "line 1: offset 2: key a: int32 payload \"x\" reads as 0\n";
        // in[1] is still open, so the end of the input cannot have pushed the output out. A tool
        // that held its output back would make this come up short after 20 s.
        EXPECT_EQ(readWithin(out[0], expected.size()), expected) << command;
        // Closing the write end lets the child finish, and it must come before waitpid, or parent
        // and child would wait for each other.
        close(in[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        // Closed only after the child has ended, so that nothing it still writes meets a pipe
        // without a reader.
        close(out[0]);
    }
}

}  // namespace
