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
#include "Input.h"
#include "LibraryLog.h"
#include "Names.h"
#include "Text.h"

namespace {

using namespace rivo_tool;

constexpr int kExitBadInput = 1;
constexpr int kExitBadUsage = 2;

const char kExitHelp[] =
    "Exit status: 0 success, 1 bad input (one line on stderr says what and where), 2 bad usage.";

const char kInputHelp[] = R"help(
Input: the %s argument; -f FILE (--file FILE), the file's content; standard
input for -f -, for the argument "-" and when neither is given. One trailing
newline of a file or of standard input is dropped. An argument that holds no
'%c' and names an existing file is refused (exit 2): give it with -f.
)help";

const char kDecodeHelp[] = R"help(
The text is read as the library reads it, and judged as "rivo-utils check"
judges it. When check would report anything (but a string beginning with a
'[' that never closes, which reads as written), or the library logs
anything, nothing is shown: each finding goes to stderr as
  rivo-utils decode: offset <N>: key <path>: <finding>
(N counts bytes from 0; "key <path>: " only for a finding inside an entry,
the path as "streams[1].id"), then a line with their count; exit status 1.
--lenient: show what the library reads whatever the findings, with the
lines the library logs on the way on stderr, and exit 0.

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

--json: lossless typed JSON instead, indented by two blanks (--compact: on
one line). Every entry is {"type": <type>, "value": <value>}; a map[] value
is an array of objects of entries. int64 values and uint64[] elements beyond
+-(2^53 - 1), which a JSON number read as a double cannot hold exactly, are
decimal strings ("9007199254740993"). Floats are the shortest numbers that
read back as the same float; infinite and NaN floats are the strings "inf",
"-inf", "nan", "-nan". A string or string[] element that is not valid UTF-8
is the object {"base64": "<its bytes in base64>"}; such a key is in the
entry's "key" in that form, its member name only a label ("k\xff", made
unique by "#2"...). "rivo-utils encode" turns this JSON back into the map text that
flatten() writes for the map read: for a text that flatten() wrote, the
identical text, but for the cases docs/map-text.md lists that do not read
back the same.

--lines: each line of the input that is not blank is a map text of its own;
each is shown after a line "line <N>:" (N counted from 1). Its findings read
"rivo-utils decode: line <N>: offset <K>: ...", K counted from the line's
first byte; a finding in any line means nothing is shown. With --lenient the
library's log lines say "line <N>:" too.
)help";

const char kDecodeExitHelp[] =
    "Exit status: 0 success, 1 bad input (the text is not read exactly: its findings on\n"
    "stderr, as above; or it cannot be shown: one line on stderr says what and where),\n"
    "2 bad usage.";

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

const char kCheckHelp[] = R"help(
Reads the text by the rules the library's reader follows and prints, one
line each, "offset <N>: <finding>" for what would not come back the same
after a round trip (N counts bytes from 0):
  unbalanced '[' brackets, and brackets that reach over ';' in a value that
  is no map or string array (a string beginning with '[' swallowing the
  entries after it); values outside the format (no '@', a type code none of
  the ten, an array payload without its brackets); repeated keys (the last
  wins); keys, values ended by ';' and array elements over 100000 bytes;
  map arrays whose elements hold backslashes, which the format cannot cut
  apart (nested map arrays of two or more maps, strings or keys holding a
  backslash inside a nested map); maps nested 64 map arrays deep, which
  the reader leaves empty; text without '='; a zero byte;
  payloads that do not read as written, with what they read as: int32 and
  int64 payloads and int32[], int64[] and uint64[] elements that are not
  the decimal number they read as (no number or text after it: "abc" reads
  as 0; a saturated number; hexadecimal, octal "010" read as 8, a sign or
  blanks; uint64[] elements in signed or unsigned decimal both read as
  written), bool payloads other than "true" and "false" (read as false),
  float payloads that strtof does not take whole or that are out of range;
  type codes of the ten not in their ten-digit decimal form ("@0x76696E74");
  a newline in a text given without --lines (the first, with their count):
  flatten() writes one only inside a key or string.

--lines: each line of the input that is not blank is a map text of its own,
checked on its own; its findings read "line <L>: offset <N>: <finding>", N
counted from the line's first byte.

Exit status: 0 clean (nothing printed), 1 findings (their count on stderr),
2 bad usage.)help";

const char kNumberHelp[] =
    "\nNumbers are decimal or 0x hexadecimal, with an optional '-'; values from\n"
    "2^31 to 2^32-1 stand for that 32-bit pattern (0xFFFFFFFF is -1).";

// What the subcommands' options are read into.
struct Options {
    InputSource input;
    CLI::Option* textOption = nullptr;
    CLI::Option* fileOption = nullptr;
    bool json = false;
    bool compact = false;
    bool lines = false;
    bool lenient = false;
    bool list = false;
    std::string number;
    CLI::Option* numberOption = nullptr;
};

void writeOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        throw InputError("cannot write to standard output");
    }
}

// The library's log lines from the `from`-th on, on stderr, each after
// `prefix`.
void reportLibraryLog(const char* command, const std::string& prefix, size_t from) {
    const std::vector<std::string>& kept = libraryLogLines();
    for (size_t i = from; i < kept.size(); ++i) {
        std::fprintf(stderr, "rivo-utils %s: %s%s\n", command, prefix.c_str(), kept[i].c_str());
    }
}

void reportLibraryLogNotKept(const char* command) {
    if (libraryLogCount() > libraryLogLines().size()) {
        std::fprintf(stderr, "rivo-utils %s: ... and %zu more lines of the library's log\n",
                     command, libraryLogCount() - libraryLogLines().size());
    }
}

// The text of the subcommand's input.
std::string inputText(Options& o) {
    o.input.argumentGiven = o.textOption->count() > 0;
    o.input.fileGiven = o.fileOption->count() > 0;
    return readInput(o.input);
}

// Adds the text argument `name` and -f/--file, and the input part of the help.
void addInput(CLI::App& sub, Options& o, const char* name, const char* what, char requiredByte) {
    o.input.requiredByte = requiredByte;
    o.textOption =
        sub.add_option(name, o.input.argument, std::string(what) + " (default: standard input)");
    o.fileOption = sub.add_option("-f,--file", o.input.file,
                                  "Read the input from FILE (- for standard input)");
    o.fileOption->type_name("FILE")->excludes(o.textOption);
}

std::string inputHelp(const char* name, char requiredByte) {
    char text[sizeof kInputHelp + 32];
    std::snprintf(text, sizeof text, kInputHelp, name, requiredByte);
    return text;
}

// ---- decode ----------------------------------------------------------------

// The decoded form of `map`.
std::string decoded(const android::FlattenableMap& map, const Options& o) {
    return o.json ? decodeJson(map, o.compact) : decodeTree(map);
}

// The decoded form of one map text, with the library's log lines on stderr.
std::string decodeLenient(const std::string& text, const Options& o, const std::string& logPrefix) {
    const size_t logged = libraryLogLines().size();
    const android::sp<android::FlattenableMap> map = new android::FlattenableMap;
    map->unflatten(android::String8(text.data(), text.size()));
    reportLibraryLog("decode", logPrefix, logged);
    return decoded(*map, o);
}

// Decoding that refuses a text not read exactly: what is wrong goes to
// `problems`, one line each, and the decoded texts to `out` while there is
// nothing wrong.
struct ExactDecoding {
    std::string out;
    std::string problems;
    size_t count = 0;

    // Reads `text`; `prefix` ("line <N>: " or "") starts each of its lines.
    void add(const std::string& text, const Options& o, const std::string& prefix) {
        const size_t logged = libraryLogCount();
        const size_t kept = libraryLogLines().size();
        const CheckedRead read = readChecked(text);
        const size_t countBefore = count;
        for (const Finding& f : read.findings) {
            if (f.readAsWritten) continue;
            problems += "rivo-utils decode: " + prefix + "offset " + std::to_string(f.offset) +
                        ": " + (f.key.empty() ? "" : "key " + f.key + ": ") + f.message + "\n";
            ++count;
        }
        // What the library logs, check finds too; should it find nothing, the
        // log's own lines say what.
        if (count == countBefore && libraryLogCount() != logged) {
            const std::vector<std::string>& lines = libraryLogLines();
            for (size_t i = kept; i < lines.size(); ++i) {
                problems += "rivo-utils decode: " + prefix + lines[i] + "\n";
            }
            count += libraryLogCount() - logged;
        }
        if (count == 0) out += decoded(*read.map, o);
    }
};

void configureDecode(CLI::App& sub, Options& o) {
    addInput(sub, o, "TEXT", "Map text", '=');
    sub.add_flag("--json", o.json, "Write lossless typed JSON instead of the tree");
    sub.add_flag("--compact", o.compact, "With --json: the JSON on one line")->needs("--json");
    sub.add_flag("--lines", o.lines, "One map text per line; each shown after \"line <N>:\"");
    sub.add_flag("--lenient", o.lenient,
                 "Show what the library reads even when the text is not read exactly (exit 0)");
    sub.footer(inputHelp("TEXT", '=') + kDecodeHelp + "\n" + kDecodeExitHelp);
}

int runDecode(Options& o) {
    const std::string text = inputText(o);
    if (o.lenient) {
        if (!o.lines) {
            writeOut(decodeLenient(text, o, ""));
        } else {
            for (const InputLine& line : nonBlankLines(text)) {
                const std::string prefix = "line " + std::to_string(line.number) + ": ";
                std::string out;
                try {
                    out = decodeLenient(line.text, o, prefix);
                } catch (const InputError& e) {
                    throw InputError(prefix + e.what());
                }
                writeOut("line " + std::to_string(line.number) + ":\n" + out);
            }
        }
        reportLibraryLogNotKept("decode");
        return 0;
    }
    ExactDecoding decoding;
    if (!o.lines) {
        decoding.add(text, o, "");
    } else {
        for (const InputLine& line : nonBlankLines(text)) {
            const std::string prefix = "line " + std::to_string(line.number) + ": ";
            if (decoding.count == 0) decoding.out += "line " + std::to_string(line.number) + ":\n";
            try {
                decoding.add(line.text, o, prefix);
            } catch (const InputError& e) {
                throw InputError(prefix + e.what());
            }
        }
    }
    if (decoding.count == 0) {
        writeOut(decoding.out);
        return 0;
    }
    std::fputs(decoding.problems.c_str(), stderr);
    std::fprintf(stderr,
                 "rivo-utils decode: %zu finding%s: the text is not read exactly; nothing shown "
                 "(--lenient shows what is read)\n",
                 decoding.count, decoding.count == 1 ? "" : "s");
    return kExitBadInput;
}

// ---- encode ----------------------------------------------------------------

void configureEncode(CLI::App& sub, Options& o) {
    addInput(sub, o, "JSON", "JSON object", '{');
    sub.add_flag("--lines", o.lines, "JSON lines in, one map text per line out");
    sub.footer(inputHelp("JSON", '{') + kEncodeHelp + "\n" + kExitHelp);
}

int runEncode(Options& o) {
    if (!o.lines) {
        writeOut(encodeJson(inputText(o)));
        return 0;
    }
    std::FILE* in = stdin;
    if (o.fileOption->count() > 0 && o.input.file != "-") {
        in = std::fopen(o.input.file.c_str(), "rb");
        if (in == nullptr) {
            throw InputError("cannot read " + quote(o.input.file) + ": " + std::strerror(errno));
        }
    } else if (o.textOption->count() > 0 && o.input.argument != "-") {
        if (o.input.argument.empty()) return 0;
        in = fmemopen(o.input.argument.data(), o.input.argument.size(), "rb");
        if (in == nullptr) throw InputError("cannot read the argument");
    }
    const size_t refused = encodeLines(in, stdout, stderr);
    if (in != stdin) std::fclose(in);
    return refused == 0 ? 0 : kExitBadInput;
}

// ---- check -----------------------------------------------------------------

void configureCheck(CLI::App& sub, Options& o) {
    addInput(sub, o, "TEXT", "Map text", '=');
    sub.add_flag("--lines", o.lines, "One map text per line, each checked on its own");
    sub.footer(inputHelp("TEXT", '=') + kCheckHelp);
}

// The findings of `text`, one line each after `prefix`; adds their number
// to `count`.
std::string findingLines(const std::string& text, const std::string& prefix, size_t& count) {
    std::string out;
    for (const Finding& f : checkMapText(text)) {
        out += prefix + "offset " + std::to_string(f.offset) + ": " + f.message + "\n";
        ++count;
    }
    return out;
}

int runCheck(Options& o) {
    const std::string text = inputText(o);
    size_t count = 0;
    std::string out;
    if (!o.lines) {
        out = findingLines(text, "", count);
    } else {
        for (const InputLine& line : nonBlankLines(text)) {
            out += findingLines(line.text, "line " + std::to_string(line.number) + ": ", count);
        }
    }
    writeOut(out);
    if (count == 0) return 0;
    std::fprintf(stderr, "rivo-utils check: %zu finding%s\n", count, count == 1 ? "" : "s");
    return kExitBadInput;
}

// ---- event, dataspace, fourcc ----------------------------------------------

// The number argument, which --list (where there is one) replaces.
void addNumber(CLI::App& sub, Options& o, const char* name, const char* description) {
    o.numberOption = sub.add_option(name, o.number, description);
}

void addList(CLI::App& sub, Options& o, const char* description) {
    sub.add_flag("--list", o.list, description)->excludes(o.numberOption);
}

void requireNumber(const Options& o, const char* name) {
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
               "--list: each code from -65536 to 65535 whose name no other code shares.\n\n" +
               kExitHelp);
}

// Prints `list()` for --list, else `lookUp()` of the argument `name`.
int printListOrLookUp(const Options& o, const char* name, std::string (*list)(),
                      std::string (*lookUp)(const std::string&)) {
    if (o.list) {
        writeOut(list());
        return 0;
    }
    requireNumber(o, name);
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
    o.numberOption->required();
    sub.footer(std::string(kNumberHelp) +
               "\nA number prints its four characters (the first from the top byte; bytes\n"
               "outside printable ASCII as \\xNN); any other text of four bytes prints its\n"
               "code as \"0x<hex> <decimal>\".\n\n" +
               kExitHelp);
}

int runFourcc(Options& o) {
    writeOut(fourccText(o.number) + "\n");
    return 0;
}

// ---- The subcommands -------------------------------------------------------

struct Command {
    const char* name;
    const char* summary;
    void (*configure)(CLI::App& sub, Options& options);
    int (*run)(Options& options);
};

constexpr Command kCommands[] = {
    {"decode", "Show a map text as an indented tree or typed JSON", configureDecode, runDecode},
    {"encode", "Turn typed or plain JSON into a map text", configureEncode, runEncode},
    {"check", "Report what in a map text would not survive a round trip", configureCheck, runCheck},
    {"event", "Print the name of a status, event or info code, or the code of a name",
     configureEvent, runEvent},
    {"dataspace", "Print the name of a graphics dataspace value, or the value of names",
     configureDataspace, runDataspace},
    {"fourcc", "Convert between a FourCC code and its four characters", configureFourcc, runFourcc},
};

std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// For a first argument that is no option and no subcommand: the message of
// exit status 2, naming the nearest subcommand; otherwise the empty text.
std::string unknownCommandMessage(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return "";
    std::vector<const char*> names;
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) return "";
        names.push_back(c.name);
    }
    std::string message = std::string("unknown subcommand ") + quote(argv[1]);
    if (const char* nearest = nearestName(argv[1], names)) {
        message += std::string("; did you mean '") + nearest + "'?";
    }
    return message;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string unknown = unknownCommandMessage(argc, argv);
    if (!unknown.empty()) {
        std::fprintf(stderr, "rivo-utils: %s (see rivo-utils --help)\n", unknown.c_str());
        return kExitBadUsage;
    }

    CLI::App app{
        "Reads, writes and checks map texts; prints the library's names of status "
        "codes, dataspaces and FourCC codes.",
        "rivo-utils"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("rivo-utils ") + RIVO_UTILS_VERSION,
                         "Print the version and exit");
    app.footer(kExitHelp);

    Options options[std::size(kCommands)];
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        CLI::App* sub = app.add_subcommand(kCommands[i].name, kCommands[i].summary);
        kCommands[i].configure(*sub, options[i]);
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        const std::string helpCommand =
            chosen.empty() ? "rivo-utils --help"
                           : "rivo-utils " + chosen.front()->get_name() + " --help";
        std::fprintf(stderr, "rivo-utils: %s (see %s)\n", oneLine(e.what()).c_str(),
                     helpCommand.c_str());
        return kExitBadUsage;
    }

    const std::string command = app.get_subcommands().front()->get_name();
    size_t chosen = 0;
    while (command != kCommands[chosen].name) ++chosen;
    catchLibraryLog();
    try {
        return kCommands[chosen].run(options[chosen]);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "rivo-utils %s: %s (see rivo-utils %s --help)\n", command.c_str(),
                     oneLine(e.what()).c_str(), command.c_str());
        return kExitBadUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rivo-utils %s: %s\n", command.c_str(), oneLine(e.what()).c_str());
        return kExitBadInput;
    }
}
