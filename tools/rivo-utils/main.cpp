// rivo-utils: reads, writes and checks map texts, and prints the library's
// names of status codes, dataspaces and FourCC codes.
//
// Exit status: 0 success, 1 bad input (one line on stderr; decode and check:
// one line per finding and their count), 2 bad usage.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <FlattenableMap.h>

#include "Check.h"
#include "Decode.h"
#include "Encode.h"
#include "Get.h"
#include "Input.h"
#include "LibraryLog.h"
#include "Lines.h"
#include "Names.h"
#include "Text.h"

namespace {

using namespace rivo_tool;

// Findings and exceptions other than UsageError end in this status.
constexpr int kExitBadInput = 1;
// Given for errors of the command line itself: an unknown subcommand, option or argument, a parse
// error, or a UsageError thrown while the subcommand runs.
constexpr int kExitBadUsage = 2;

const char kExitHelp[] =
    "Exit status: 0 success, 1 bad input (one line on stderr says what and where), 2 bad usage.";

// A printf format, filled in by inputHelp() with the argument's name and then the required byte,
// in that order. A percent sign meant literally has to be doubled here, unlike in the help texts
// below.
const char kInputHelp[] = R"help(
Input: the %s argument; -f FILE (--file FILE), the file's content; standard
input for -f -, for the argument "-" and when neither is given. One trailing
newline of a file or of standard input is dropped. An argument that holds no
'%c' and names an existing file is refused (exit 2): give it with -f; one
that looks like a file name (it holds a '/' or ends in an extension such as
".log") and names none is refused as no such file (exit 2).
)help";

// Appended to the footer as it stands, not used as a format, and a raw string, so that the
// backslashes in the escapes it describes are printed as written.
const char kDecodeHelp[] = R"help(
The text is read as the library reads it, and judged as "rivo-utils check"
judges it. When check would report anything (but a string beginning with a
'[' that never closes, which reads as written), or the library logs
anything, nothing is shown: each finding goes to stderr as
  rivo-utils decode: offset <N>: key <path>: <finding>
(N counts bytes from 0; "key <path>: " only for a finding inside an entry,
the path as "streams[1].id"), then a line with their count; exit status 1.
--lenient: show what the library reads whatever the findings, each finding
on stderr as a warning ("rivo-utils decode: warning: offset <N>: ..."), and
exit 0.

Tree (default): one line per entry, in key order:
  <key>: <type> <value>
Types: int32 int64 float bool string int32[] int64[] uint64[] string[] map[].
Numbers, booleans and floats appear as the map text writes them (uint64[]
elements as unsigned numbers); strings in double quotes with \" \\ \n \r \t
and \xNN escapes; arrays as [e1, e2]. Keys are bare unless empty or holding
blanks, quotes, backslashes, colons or control bytes, then quoted the same
way. A map array shows its count, then each map as "[<index>]" two blanks
further in ("[<index>] (empty)" for a map without entries) with its entries
four blanks further in:
  fps: int32 30
  streams: map[] (2)
    [0]
      id: int32 1
    [1]
      id: int32 2

--json: lossless typed JSON instead, indented by two blanks (--compact, which
implies --json: on one line). Every entry is {"type": <type>, "value":
<value>}; a map[] value is an array of objects of entries. int64 values and
uint64[] elements beyond +-(2^53 - 1), which a JSON number read as a double
cannot hold exactly, are decimal strings ("9007199254740993"). Floats are the
shortest numbers that read back as the same float; infinite and NaN floats
are the strings "inf", "-inf", "nan", "-nan". A string or string[] element
that is not valid UTF-8 is the object {"base64": "<its bytes in base64>"};
such a key is in the entry's "key" in that form, its member name only a
label ("k\xff", made unique by "#2"...). "rivo-utils encode" turns this JSON
back into the map text that flatten() writes for the map read: for a text
that flatten() wrote, the identical text, but for the cases docs/map-text.md
lists that do not read back the same.

--lines: each line of the input that is not blank is a map text of its own,
read and written one line at a time (each line's output is written before
the tool waits for more input). Each is shown after a line "line <N>:" (N
counted from 1); with --json, as one JSON object per line instead:
  {"line":<N>,"map":<the map as --json --compact writes it>}
--after TEXT: a line's map text starts after the first TEXT in it; lines
without TEXT are skipped. The part of the line up to the map text is its
prefix: "line <N>: <prefix quoted>" heads the tree, and the JSON object is
  {"line":<N>,"prefix":<prefix>,"map":<map>}
A line with findings is left out, its findings on
stderr as "rivo-utils decode: line <N>: offset <K>: ...", K counted from the
line's first byte; the other lines are shown, and a last line on stderr
counts the lines left out (exit status 1). With --lenient every line is
shown, its findings as "rivo-utils decode: line <N>: warning: ...".
)help";

// Takes the place of kExitHelp for decode, whose findings take a line each instead of one line in
// all.
const char kDecodeExitHelp[] =
    "Exit status: 0 success, 1 bad input (the text, or with --lines a line, is not read\n"
    "exactly: its findings on stderr, as above; or it cannot be shown: one line on stderr\n"
    "says what and where), 2 bad usage.";

const char kEncodeHelp[] = R"help(
JSON is an object, one member per entry. Prints the map text the library
writes for that map.

Typed members, as "decode --json" writes them: {"type": <type>, "value":
<value>}, type one of int32 int64 float bool string int32[] int64[]
uint64[] string[] map[]. Integers may be numbers or decimal strings; floats
numbers or any text strtof reads whole ("inf", "-nan"); a map[] value is an
array of objects of members. Empty arrays are kept. Of a repeated member the
last value counts. Strings and string[] elements may be given as
{"base64": ...}, and "key" beside "type" and "value" gives the key's bytes
(a string or {"base64": ...}) in place of the member's name.

Numbers are read from their digits: integers exactly (a literal that
neither int64 nor uint64 holds is refused), others by strtof (beyond the
largest float: refused).

Plain members have their type inferred: true/false to bool, strings to
string, integers to int32 when they fit and int64 otherwise, other numbers
to float, arrays of integers to int32[] (all fit), int64[] or uint64[],
arrays of strings to string[], arrays of objects to map[]. An empty array, a
null, an object outside an array and mixed arrays need the typed form.

The text is read back before it is printed: a map that would not come back
the same (floats compared as the text writes them, with six significant
digits) is refused, naming the key and the reason: inside a map of a map
array, a map array of two or more maps or a backslash in a key or string;
a string beginning with '[' whose bracket a later entry closes; a string[]
element holding ',', a string[] of one empty string, a map[] of one empty
map.

Refused, with exit 1 and the key's path on stderr, nothing on stdout: the
maps above, keys holding '=', ';' or '@', string values holding '=' or ';'
(the map refuses them), zero bytes, numbers outside their type, non-empty
maps nested 64 map arrays deep (the reader would leave them empty).

--lines: JSON lines in, one map text per line out, each written before the
next line is read. A line is a map's object, or {"map": <object>} with
optionally "prefix" (a string or {"base64": ...}, written before the map
text) and "line" (a number), as "decode --lines --json" writes them. Blank
lines are skipped. A line that cannot be encoded writes nothing to stdout
and "rivo-utils encode: line <N>: <why>" to stderr; the others are written;
exit status 1 when any line was refused.
)help";

// Ends in a colon because configureCheck() puts findingKindsHelp() right after it; the rest of the
// help follows in kCheckHelpAfterFindings.
const char kCheckHelp[] = R"help(
Reads the text by the rules the library's reader follows and prints, one
line each, "offset <N>: key <path>: <finding>" for what would not come back
the same after a round trip (N counts bytes from 0; "key <path>: ", the path
as decode names it, "streams[1].id", only for a finding inside an entry):
)help";

// Carries its own exit status text, as findings are the normal result of a check; kExitHelp is not
// appended.
const char kCheckHelpAfterFindings[] = R"help(
--lines: each line of the input that is not blank is a map text of its own,
checked on its own as it is read; its findings read "line <L>: offset <N>:
...", N counted from the line's first byte. --after TEXT: a line's map text
starts after the first TEXT in it; lines without TEXT are skipped.

Exit status: 0 clean (nothing printed), 1 findings (their count on stderr),
2 bad usage.)help";

// Also ends with its own exit status text, so configureGet() adds no kExitHelp.
const char kGetHelp[] = R"help(
Prints the value at PATH of the map the text reads as, as the tree of
"rivo-utils decode" shows it after "<key>: " ("int32 30", "string
\"cam0\"", a map array's count and its maps); a path that ends in a map of a
map array prints that map's entries. --json: the typed JSON instead, {"type":
<type>, "value": <value>} for a value, the object of entries for a map
(--compact, which implies --json: on one line).

PATH names an entry as decode's messages do: the key, bare or quoted as the
tree quotes keys, then for a map array "[<index>]" (from 0) and ".<key>" of
that map, and so on: fps, streams[1], streams[1].size, "a b"[0].c.

The text is judged as decode judges it: one that is not read exactly is
refused with its findings on stderr, unless --lenient.

Exit status: 0 success, 1 bad input (nothing at PATH, or a text not read
exactly: one line on stderr says what and where), 2 bad usage.)help";

// Describes what readNumber32() accepts and is shared by event, dataspace and fourcc; a change to
// the one needs a change to the other.
const char kNumberHelp[] =
    "\nNumbers are decimal or 0x hexadecimal, with an optional '-'; values from\n"
    "2^31 to 2^32-1 stand for that 32-bit pattern (0xFFFFFFFF is -1).";

// What the subcommands' options are read into.
struct Options {
    // The parser writes the argument and the file name into it, addInput() the required byte;
    // whether either was given is filled in by inputSource() after parsing.
    InputSource input;
    // This and the other option pointers belong to the CLI::App that made them. They stay null for
    // a subcommand that does not add the option, so its run function must not use helpers that
    // read them.
    CLI::Option* textOption = nullptr;
    CLI::Option* fileOption = nullptr;
    bool json = false;
    // Set by its own flag; decodeSettings() makes it imply `json`.
    bool compact = false;
    bool lines = false;
    bool lenient = false;
    CLI::Option* linesOption = nullptr;
    // Empty both without --after and with an empty one; the count of afterOption tells the two
    // apart.
    std::string after;
    CLI::Option* afterOption = nullptr;
    std::string path;
    bool list = false;
    // Kept as text, since it may be a name or four characters instead of a number.
    std::string number;
    CLI::Option* numberOption = nullptr;
};

void writeOut(const std::string& text) {
    // The flush belongs to the check: bytes that only reached the buffer could still fail to be
    // written, for example on a full disk, after the tool had reported success. It also puts the
    // output ahead of messages printed later.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        throw InputError("cannot write to standard output");
    }
}

// Where the subcommand's input comes from, as the command line says.
const InputSource& inputSource(Options& o) {
    // The option counts are used because an empty argument is a given one, which the string alone
    // could not show. They are known only after parsing, and addInput() must have set both
    // options.
    o.input.argumentGiven = o.textOption->count() > 0;
    o.input.fileGiven = o.fileOption->count() > 0;
    return o.input;
}

// The text of the subcommand's input.
std::string inputText(Options& o) { return readInput(inputSource(o)); }

// Adds the text argument `name` and -f/--file, and the input part of the help.
void addInput(CLI::App& sub, Options& o, const char* name, const char* what, char requiredByte) {
    o.input.requiredByte = requiredByte;
    // The parser keeps a reference to the string and writes it during parse(), so `o` must stay at
    // the same address until then.
    o.textOption =
        sub.add_option(name, o.input.argument, std::string(what) + " (default: standard input)");
    o.fileOption = sub.add_option("-f,--file", o.input.file,
                                  "Read the input from FILE (- for standard input)");
    // Needs textOption, set just above. Giving both a text and a file is thereby refused by the
    // parser, with exit status 2.
    o.fileOption->type_name("FILE")->excludes(o.textOption);
}

std::string inputHelp(const char* name, char requiredByte) {
    // The two conversions take up four bytes of the format and the values are short: "TEXT" and
    // '=' add one byte in all. The 32 spare bytes leave room for longer names; beyond them
    // snprintf() would cut the help.
    char text[sizeof kInputHelp + 32];
    std::snprintf(text, sizeof text, kInputHelp, name, requiredByte);
    return text;
}

// ---- decode ----------------------------------------------------------------

void addJsonFlags(CLI::App& sub, Options& o, const char* what) {
    // The two flags are stored apart, and neither sets the other; read them through
    // decodeSettings(), not directly.
    sub.add_flag("--json", o.json, what);
    sub.add_flag("--compact", o.compact, "The JSON on one line (implies --json)");
}

void addLenient(CLI::App& sub, Options& o) {
    sub.add_flag("--lenient", o.lenient,
                 "Show what the library reads even when the text is not read exactly, its "
                 "findings as warnings (exit 0)");
}

// --lines and --after, which needs it.
void addLines(CLI::App& sub, Options& o, const char* what) {
    // The option is kept so that --after can name it as its condition; --after without --lines is
    // then a parse error.
    o.linesOption = sub.add_flag("--lines", o.lines, what);
    o.afterOption = sub.add_option("--after", o.after,
                                   "With --lines: a line's map text starts after the first TEXT "
                                   "in it; lines without TEXT are skipped");
    o.afterOption->type_name("TEXT")->needs(o.linesOption);
}

LineSelection lineSelection(const Options& o) {
    LineSelection selection;
    // Needs addLines() to have run for this subcommand; otherwise afterOption is null.
    selection.hasAfter = o.afterOption->count() > 0;
    selection.after = o.after;
    // An empty text would be found at offset 0 of every line, blank ones included, and so select
    // lines that a run without --after skips.
    if (selection.hasAfter && selection.after.empty()) {
        throw UsageError("--after needs a text that is not empty");
    }
    return selection;
}

std::unique_ptr<LineReader> inputLines(Options& o) { return openLines(inputSource(o)); }

DecodeSettings decodeSettings(const Options& o) {
    DecodeSettings settings;
    // --compact alone therefore gives JSON, on one line. A subcommand that lacks one of these
    // flags gets false for it from Options.
    settings.json = o.json || o.compact;
    settings.compact = o.compact;
    settings.lenient = o.lenient;
    return settings;
}

// The last line on stderr of a --lines run that left lines out.
int reportLinesLeftOut(const char* command, const LinesSummary& summary) {
    // Lines shown with warnings do not count as left out, so a lenient run that shows every line
    // ends with 0.
    if (summary.notShown == 0) return 0;
    std::fprintf(stderr, "rivo-utils %s: %zu of %zu lines with a map text not shown", command,
                 summary.notShown, summary.maps);
    // There can be lines left out without findings counted, when the map was read but could not be
    // written; the hint at --lenient would not help there. With 2 of 5 lines left out for 3
    // findings, the line ends in "(3 findings: ...)".
    if (summary.findings != 0) {
        std::fprintf(stderr, " (%zu finding%s: not read exactly; --lenient shows what is read)",
                     summary.findings, summary.findings == 1 ? "" : "s");
    }
    std::fputc('\n', stderr);
    return kExitBadInput;
}

// The messages of one text's reading on stderr, each after "rivo-utils
// <command>: ", then for findings that refuse the text a line with their count.
int reportRead(const char* command, const std::string& messages, size_t findings, bool refused) {
    // The prefix goes before each line of the messages, and an empty text prints nothing at all.
    std::fputs(prefixLines(messages, std::string("rivo-utils ") + command + ": ").c_str(), stderr);
    // Warnings of a lenient run stop here: they have been printed, and the status stays 0.
    if (!refused) return 0;
    // Refused without findings means that the writer could not show the map. The reason is then
    // already among the messages, and a count of zero would only mislead.
    if (findings != 0) {
        std::fprintf(stderr,
                     "rivo-utils %s: %zu finding%s: the text is not read exactly; nothing shown "
                     "(--lenient shows what is read)\n",
                     command, findings, findings == 1 ? "" : "s");
    }
    return kExitBadInput;
}

void configureDecode(CLI::App& sub, Options& o) {
    // The '=' is the byte that the help names as the mark of a map text, against an argument that
    // is the name of a file; encode passes '{' in its place.
    addInput(sub, o, "TEXT", "Map text", '=');
    addJsonFlags(sub, o, "Write lossless typed JSON instead of the tree");
    addLines(sub, o,
             "One map text per line; each shown after \"line <N>:\", with --json as one JSON "
             "object per line");
    addLenient(sub, o);
    sub.footer(inputHelp("TEXT", '=') + kDecodeHelp + "\n" + kDecodeExitHelp);
}

int runDecode(Options& o) {
    const DecodeSettings settings = decodeSettings(o);
    if (o.lines) {
        // Comes before the input is opened, so that an empty --after is reported without waiting
        // for standard input.
        const LineSelection selection = lineSelection(o);
        const std::unique_ptr<LineReader> lines = inputLines(o);
        StreamOutput out(stdout);
        StreamOutput err(stderr);
        // decodeLines() has flushed the output by the time it returns, so the count of lines left
        // out comes last.
        return reportLinesLeftOut("decode", decodeLines(*lines, selection, settings, out, err));
    }
    const DecodedText decoded = decodeText(inputText(o), settings);
    // The result is written and flushed before the messages, so with --lenient the warnings follow
    // the output. When nothing is shown, standard output stays empty.
    if (decoded.shown) writeOut(decoded.out);
    return reportRead("decode", decoded.messages, decoded.findings, !decoded.shown);
}

// ---- encode ----------------------------------------------------------------

void configureEncode(CLI::App& sub, Options& o) {
    addInput(sub, o, "JSON", "JSON object", '{');
    // Added directly and not by addLines(), as there is no --after here; linesOption and
    // afterOption stay null, so lineSelection() must not be used for encode.
    sub.add_flag("--lines", o.lines, "JSON lines in, one map text per line out");
    sub.footer(inputHelp("JSON", '{') + kEncodeHelp + "\n" + kExitHelp);
}

int runEncode(Options& o) {
    if (!o.lines) {
        // The whole text is encoded before the first byte is written, so an exception leaves
        // standard output empty.
        writeOut(encodeJson(inputText(o)));
        return 0;
    }
    // encodeLines() reads from a stdio stream, so the source is chosen here and not through
    // inputLines(): a named file, else the argument, else standard input. A "-" in either place
    // falls through to standard input.
    std::FILE* in = stdin;
    if (o.fileOption->count() > 0 && o.input.file != "-") {
        in = std::fopen(o.input.file.c_str(), "rb");
        if (in == nullptr) {
            throw InputError("cannot read " + quote(o.input.file) + ": " + std::strerror(errno));
        }
    } else if (o.textOption->count() > 0 && o.input.argument != "-") {
        // No text means no lines and nothing refused, hence success. It is settled here because
        // fmemopen() may fail for a size of 0.
        if (o.input.argument.empty()) return 0;
        in = fmemopen(o.input.argument.data(), o.input.argument.size(), "rb");
        if (in == nullptr) throw InputError("cannot read the argument");
    }
    // The stream over an argument reads the string in place, so o.input.argument must not change
    // before the stream is closed.
    const size_t refused = encodeLines(in, stdout, stderr);
    // Closes only a stream opened above; standard input is not this function's to close.
    if (in != stdin) std::fclose(in);
    // One refused line is enough for status 1, even though the other lines were written.
    return refused == 0 ? 0 : kExitBadInput;
}

// ---- check -----------------------------------------------------------------

void configureCheck(CLI::App& sub, Options& o) {
    addInput(sub, o, "TEXT", "Map text", '=');
    addLines(sub, o, "One map text per line, each checked on its own");
    // The kinds of findings come from findingKindsHelp() between the two halves of the text, so
    // the list is not kept a second time here.
    sub.footer(inputHelp("TEXT", '=') + kCheckHelp + findingKindsHelp() + kCheckHelpAfterFindings);
}

int runCheck(Options& o) {
    size_t count = 0;
    if (o.lines) {
        const LineSelection selection = lineSelection(o);
        const std::unique_ptr<LineReader> lines = inputLines(o);
        StreamOutput out(stdout);
        // Takes the number of findings, not of lines: three findings in one line count as 3, as
        // they would for a single text.
        count = checkLines(*lines, selection, out).findings;
    } else {
        // checkText() runs first and adds to `count` through the reference, so the count is
        // complete when it is tested below. With no findings an empty text is written.
        writeOut(checkText(inputText(o), 0, count));
    }
    if (count == 0) return 0;
    // The findings went to standard output; their count goes to standard error, so a pipe receives
    // the findings alone.
    std::fprintf(stderr, "rivo-utils check: %zu finding%s\n", count, count == 1 ? "" : "s");
    return kExitBadInput;
}

// ---- get -------------------------------------------------------------------

void configureGet(CLI::App& sub, Options& o) {
    // Added before the text argument, because positional arguments are filled in the order they
    // were added. In "get fps" the one argument is the path, and the text comes from standard
    // input.
    sub.add_option("PATH", o.path, "Key path, e.g. fps or streams[0].size")->required();
    addInput(sub, o, "TEXT", "Map text", '=');
    addJsonFlags(sub, o, "Write the typed JSON instead of the tree's form");
    addLenient(sub, o);
    sub.footer(inputHelp("TEXT", '=') + kGetHelp);
}

int runGet(Options& o) {
    const DecodeSettings settings = decodeSettings(o);
    // Read once and kept, as both readJudged() and findPath() go over it; standard input could not
    // be read a second time.
    const std::string text = inputText(o);
    const JudgedRead read = readJudged(text, settings.lenient);
    if (read.findings != 0 && !settings.lenient) {
        // The path is not looked up in a text with findings, so those are reported before any
        // problem with PATH itself.
        return reportRead("get", read.messages, read.findings, true);
    }
    // Prints the warnings of a lenient run, or nothing when there are none. Unlike in decode they
    // come before the output, so they are seen even if the path then leads nowhere.
    reportRead("get", read.messages, read.findings, false);
    const PathTarget target = findPath(text, o.path);
    // A path ending in an index, such as streams[1], leads to a map and prints its entries;
    // otherwise `value` is used and must be set. Both pointers are read before `target` goes away.
    if (target.map != nullptr) {
        writeOut(settings.json ? decodeJson(*target.map, settings.compact)
                               : decodeTree(*target.map));
    } else {
        writeOut(settings.json ? decodeJsonValue(*target.value, o.path, settings.compact)
                               : decodeTreeValue(*target.value));
    }
    return 0;
}

// ---- event, dataspace, fourcc ----------------------------------------------

// The number argument, which --list (where there is one) replaces.
void addNumber(CLI::App& sub, Options& o, const char* name, const char* description) {
    // Not required by the parser, since --list can stand in for it. It has to be added before
    // addList(), which refers to numberOption.
    o.numberOption = sub.add_option(name, o.number, description);
}

void addList(CLI::App& sub, Options& o, const char* description) {
    sub.add_flag("--list", o.list, description)->excludes(o.numberOption);
}

void requireNumber(const Options& o, const char* name) {
    // Checks by hand what the parser was not told to. The UsageError ends in exit status 2, as a
    // parse error does.
    if (o.numberOption->count() == 0) {
        throw UsageError(std::string(name) + (o.list ? "" : " or --list") + " is required");
    }
}

void configureEvent(CLI::App& sub, Options& o) {
    addNumber(sub, o, "CODE", "Status code, e.g. -9999 or 3001, or a name, e.g. RIVO_EVENT_INFO");
    addList(sub, o, "Print every code that has a name of its own, \"<code> <name>\"");
    sub.footer(std::string(kNumberHelp) +
               "\nA code prints its name; code 0 has the empty name: the output is an empty line.\n"
               "A name (any text that is no number) prints its code in decimal.\n"
               "--list: each code that has a name of its own.\n\n" +
               kExitHelp);
}

// Prints `list()` for --list, else `lookUp()` of the argument `name`.
int printListOrLookUp(const Options& o, const char* name, std::string (*list)(),
                      std::string (*lookUp)(const std::string&)) {
    // The parser refuses --list together with an argument, so none is ignored here.
    if (o.list) {
        writeOut(list());
        return 0;
    }
    requireNumber(o, name);
    // The look-up finishes before anything is written, so a name that is not found prints nothing
    // to standard output. The newline is added here: code 0 with its empty name gives an empty
    // line.
    writeOut(lookUp(o.number) + "\n");
    return 0;
}

int runEvent(Options& o) { return printListOrLookUp(o, "CODE", eventList, eventName); }

void configureDataspace(CLI::App& sub, Options& o) {
    addNumber(sub, o, "VALUE",
              "Dataspace value, e.g. 0x08810000, or names, e.g. HAL_DATASPACE_V0_SRGB");
    addList(sub, o, "Print every value and field that has a name, \"0x<hex> <name>\"");
    sub.footer(std::string(kNumberHelp) +
               "\nA value prints its name. Any other text is a name: a value's own name, a\n"
               "field name (HAL_DATASPACE_STANDARD_..., _TRANSFER_..., _RANGE_...) or field\n"
               "names joined by '|', and prints the value as 0x<8 hex digits>.\n"
               "--list: the values with names of their own, then the field names with the\n"
               "bits of their field.\n\n" +
               kExitHelp);
}

int runDataspace(Options& o) { return printListOrLookUp(o, "VALUE", dataspaceList, dataspaceName); }

void configureFourcc(CLI::App& sub, Options& o) {
    addNumber(sub, o, "CODE|TEXT", "A code (0x76696E74, 1986621044) or four characters (vint)");
    // There is no --list here, so the parser itself can demand the argument and runFourcc() needs
    // no check of its own.
    o.numberOption->required();
    sub.footer(std::string(kNumberHelp) +
               "\nA number prints its four characters (the first from the top byte; bytes\n"
               "outside printable ASCII as \\xNN); any other text of four bytes prints its\n"
               "code as \"0x<hex> <decimal>\".\n\n" +
               kExitHelp);
}

int runFourcc(Options& o) {
    // The result is either the code with its decimal form or the characters; fourccText() decides
    // by whether the argument reads as a number.
    writeOut(fourccText(o.number) + "\n");
    return 0;
}

// ---- The subcommands -------------------------------------------------------

struct Command {
    // Both the word on the command line and the key by which main() finds the row again after
    // parsing, so it must be unique.
    const char* name;
    const char* summary;
    // Called for every row before parsing. It adds the options and ties them to `options`, the
    // same object that `run` later receives.
    void (*configure)(CLI::App& sub, Options& options);
    // Returns the exit status. Bad input and bad usage may also leave it as exceptions, which
    // main() turns into a message and a status.
    int (*run)(Options& options);
};

// The one list of subcommands: the parser setup, the check of the first argument, its suggestions
// and the final call all go through it, so a new subcommand needs only a row here. A row's
// position is also the index of its Options in main().
constexpr Command kCommands[] = {
    {"decode", "Show a map text as an indented tree or typed JSON", configureDecode, runDecode},
    {"encode", "Turn typed or plain JSON into a map text", configureEncode, runEncode},
    {"check", "Report what in a map text would not survive a round trip", configureCheck, runCheck},
    {"get", "Print the value at a key path of a map text", configureGet, runGet},
    {"event", "Print the name of a status, event or info code, or the code of a name",
     configureEvent, runEvent},
    {"dataspace", "Print the name of a graphics dataspace value, or the value of names",
     configureDataspace, runDataspace},
    {"fourcc", "Convert between a FourCC code and its four characters", configureFourcc, runFourcc},
};

std::string oneLine(std::string text) {
    // Keeps a message on one line of standard error. Each line break becomes a blank and those at
    // the end are then dropped: "a\nb\n" becomes "a b".
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// For a first argument that is no subcommand and no option of the tool's
// own: the message of exit status 2, naming the nearest subcommand;
// otherwise the empty text.
std::string unknownCommandMessage(int argc, char** argv) {
    // Without arguments the parser reports the missing subcommand itself.
    if (argc < 2) return "";
    const std::string first = argv[1];
    // An empty first argument is no problem here: [0] of an empty std::string is the zero byte,
    // and the text goes on to be refused as an unknown subcommand.
    if (first[0] == '-') {
        // The options the tool takes without a subcommand. One added to `app` in main() has to be
        // added here too, or it is refused before the parser sees it.
        const std::vector<const char*> options = {"--help", "-h", "--version"};
        for (const char* option : options) {
            if (first == option) return "";
        }
        return "unknown option " + quote(first) + " before the subcommand";
    }
    std::vector<const char*> names;
    for (const Command& c : kCommands) {
        if (first == c.name) return "";
        names.push_back(c.name);
    }
    std::string message = "unknown subcommand " + quote(first);
    // "chek" is one edit from "check" and is answered with it; a word more than two edits from
    // each name gets no suggestion.
    if (const char* nearest = nearestName(first, names)) {
        message += std::string("; did you mean '") + nearest + "'?";
    }
    return message;
}

// For the arguments `sub` does not take: the message of exit status 2,
// naming the nearest long option of a misspelt one; otherwise "".
std::string extrasMessage(const CLI::App& sub) {
    const std::vector<std::string> extras = sub.remaining();
    if (extras.empty()) return "";
    const std::string& first = extras.front();
    // Reports only the first leftover. A lone "-" is too short to be an option and counts as an
    // argument.
    if (first.size() < 2 || first[0] != '-') return "unexpected argument " + quote(first);
    // Cuts off a value given with '=', so "--jsn=1" is named and compared as "--jsn". Without a
    // '=' the whole text is kept.
    const std::string name = first.substr(0, first.find('='));
    std::string message = "unknown option " + quote(name);
    // Suggestions are drawn from long names only, so an unknown short option such as "-x" gets
    // none.
    if (name.compare(0, 2, "--") != 0) return message;
    // The names come without their dashes, so full copies are made here to be compared with what
    // was typed.
    std::vector<std::string> longNames;
    for (const CLI::Option* option : sub.get_options()) {
        for (const std::string& longName : option->get_lnames())
            longNames.push_back("--" + longName);
    }
    // Filled only once longNames is complete: a later push_back() there could move the strings and
    // leave these pointers dangling.
    std::vector<const char*> names;
    for (const std::string& longName : longNames) names.push_back(longName.c_str());
    if (const char* nearest = nearestName(name, names)) {
        message += std::string("; did you mean '") + nearest + "'?";
    }
    return message;
}

}  // namespace

int main(int argc, char** argv) {
    // Runs before the parser so that a misspelt subcommand gets a suggestion. From here the order
    // is fixed: configure, parse, refuse leftovers, silence the library's log, run.
    const std::string unknown = unknownCommandMessage(argc, argv);
    if (!unknown.empty()) {
        std::fprintf(stderr, "rivo-utils: %s (see rivo-utils --help)\n", unknown.c_str());
        return kExitBadUsage;
    }

    CLI::App app{
        "Reads, writes and checks map texts; prints the library's names of status "
        "codes, dataspaces and FourCC codes.",
        "rivo-utils"};
    // Exactly one subcommand must be given, which the code after parsing relies on.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("rivo-utils ") + RIVO_UTILS_VERSION,
                         "Print the version and exit");
    app.footer(kExitHelp);

    // One per subcommand, so options of the same name do not share a variable. The parser holds
    // references into the elements, so the array must neither move nor end before the run is over.
    Options options[std::size(kCommands)];
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        CLI::App* sub = app.add_subcommand(kCommands[i].name, kCommands[i].summary);
        sub->allow_extras();  // refused below, with the nearest option of a misspelt one
        kCommands[i].configure(*sub, options[i]);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The parser reports help and version requests as exceptions with exit code 0; exit()
        // prints the text they ask for.
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        // The error may come before or after a subcommand was recognised. "get" without a PATH
        // points to "rivo-utils get --help", otherwise the general help is named.
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        const std::string helpCommand =
            chosen.empty() ? "rivo-utils --help"
                           : "rivo-utils " + chosen.front()->get_name() + " --help";
        std::fprintf(stderr, "rivo-utils: %s (see %s)\n", oneLine(e.what()).c_str(),
                     helpCommand.c_str());
        return kExitBadUsage;
    }

    // front() is valid because a parse without exactly one subcommand has thrown above.
    const CLI::App& sub = *app.get_subcommands().front();
    const std::string command = sub.get_name();
    const std::string extras = extrasMessage(sub);
    // allow_extras() made the parser accept unknown arguments, so they must be refused here,
    // before the subcommand reads input or writes anything.
    if (!extras.empty()) {
        std::fprintf(stderr, "rivo-utils: %s (see rivo-utils %s --help)\n", extras.c_str(),
                     command.c_str());
        return kExitBadUsage;
    }
    // The name came from the table, so the search ends at a row, and the same index picks the
    // Options that row was configured with.
    size_t chosen = 0;
    while (command != kCommands[chosen].name) ++chosen;
    // Must precede the run: reading a text can make the library log, and those lines would mix
    // with the tool's own messages on standard error.
    catchLibraryLog();
    try {
        return kCommands[chosen].run(options[chosen]);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "rivo-utils %s: %s (see rivo-utils %s --help)\n", command.c_str(),
                     oneLine(e.what()).c_str(), command.c_str());
        return kExitBadUsage;
    } catch (const std::exception& e) {
        // Takes InputError as well as errors from the standard library, such as running out of
        // memory, so each ends in a one-line message and status 1.
        std::fprintf(stderr, "rivo-utils %s: %s\n", command.c_str(), oneLine(e.what()).c_str());
        return kExitBadInput;
    }
}
