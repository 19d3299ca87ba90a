// rivo-utils: reads, writes and checks map texts, and prints the library's
// names of status codes, dataspaces and FourCC codes.
//
// Exit status: 0 success, 1 bad input (one line on stderr), 2 bad usage.

#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include <FlattenableMap.h>

#include "Check.h"
#include "Decode.h"
#include "Encode.h"
#include "LibraryLog.h"
#include "Names.h"
#include "Text.h"

namespace {

using namespace rivo_tool;

constexpr int kExitBadInput = 1;
constexpr int kExitBadUsage = 2;

const char kExitHelp[] =
    "Exit status: 0 success, 1 bad input (one line on stderr says what and where), 2 bad usage.";

const char kDecodeHelp[] = R"help(
TEXT is a map text, or standard input when TEXT is absent or "-" (one
trailing newline of standard input is dropped). The text is read as the
library reads it; lines the library logs on the way go to stderr.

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

--json: lossless typed JSON instead. Every entry is {"type": <type>,
"value": <value>}; a map[] value is an array of objects of entries.
int64 values and uint64[] elements beyond +-(2^53 - 1), which a JSON number
read as a double cannot hold exactly, are decimal strings ("9007199254740993").
Floats are the shortest numbers that read back as the same float; infinite
and NaN floats are the strings "inf", "-inf", "nan", "-nan". Keys and strings
must be valid UTF-8 (exit 1 otherwise). "rivo-utils encode" turns this JSON
back into the identical map text.
)help";

const char kEncodeHelp[] = R"help(
JSON is an object, one member per entry, or standard input when JSON is
absent or "-". Prints the map text the library writes for that map.

Typed members, as "decode --json" writes them: {"type": <type>, "value":
<value>}, type one of int32 int64 float bool string int32[] int64[]
uint64[] string[] map[]. Integers may be numbers or decimal strings; floats
numbers or any text strtof reads whole ("inf", "-nan"); a map[] value is an
array of objects of members. Empty arrays are kept.

Plain members have their type inferred: true/false to bool, strings to
string, integers to int32 when they fit and int64 otherwise, other numbers
to float, arrays of integers to int32[] (all fit), int64[] or uint64[],
arrays of strings to string[], arrays of objects to map[]. An empty array, a
null, an object outside an array and mixed arrays need the typed form.

Refused, with exit 1 and the key's path on stderr, nothing on stdout: keys
holding '=', ';' or '@', string values holding '=' or ';' (the map refuses
them), zero bytes, numbers outside their type, non-empty maps nested 64 map
arrays deep (the reader would leave them empty).
)help";

const char kCheckHelp[] = R"help(
TEXT is a map text, or standard input when TEXT is absent or "-" (one
trailing newline of standard input is dropped).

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
  the reader leaves empty; text without '='; a zero byte.

Exit status: 0 clean (nothing printed), 1 findings (their count on stderr),
2 bad usage.)help";

const char kNumberHelp[] =
    "\nNumbers are decimal or 0x hexadecimal, with an optional '-'; values from\n"
    "2^31 to 2^32-1 stand for that 32-bit pattern (0xFFFFFFFF is -1).";

void writeOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        throw InputError("cannot write to standard output");
    }
}

// The library's log lines of decode, on stderr.
void reportLibraryLog(const char* command) {
    for (const std::string& line : libraryLogLines()) {
        std::fprintf(stderr, "rivo-utils %s: %s\n", command, line.c_str());
    }
    if (libraryLogCount() > libraryLogLines().size()) {
        std::fprintf(stderr, "rivo-utils %s: ... and %zu more lines of the library's log\n", command,
                     libraryLogCount() - libraryLogLines().size());
    }
}

int runDecode(const std::string& text, bool json) {
    const android::sp<android::FlattenableMap> map = new android::FlattenableMap;
    map->unflatten(android::String8(text.data(), text.size()));
    reportLibraryLog("decode");
    writeOut(json ? decodeJson(*map) : decodeTree(*map));
    return 0;
}

int runCheck(const std::string& text) {
    const std::vector<Finding> findings = checkMapText(text);
    std::string out;
    for (const Finding& f : findings) {
        out += "offset " + std::to_string(f.offset) + ": " + f.message + "\n";
    }
    writeOut(out);
    if (findings.empty()) return 0;
    std::fprintf(stderr, "rivo-utils check: %zu finding%s\n", findings.size(),
                 findings.size() == 1 ? "" : "s");
    return kExitBadInput;
}

std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Reads, writes and checks map texts; prints the library's names of status "
                 "codes, dataspaces and FourCC codes.",
                 "rivo-utils"};
    app.require_subcommand(1);
    app.footer(kExitHelp);

    std::string text;
    bool json = false;
    std::string number;
    std::function<int()> action;
    std::string command;

    CLI::App* decode = app.add_subcommand("decode", "Show a map text as an indented tree or typed JSON");
    CLI::Option* decodeText = decode->add_option("TEXT", text, "Map text (default: standard input)");
    decode->add_flag("--json", json, "Write lossless typed JSON instead of the tree");
    decode->footer(std::string(kDecodeHelp) + "\n" + kExitHelp);
    decode->callback([&] {
        action = [&] { return runDecode(inputText(text, decodeText->count() > 0), json); };
    });

    CLI::App* encode = app.add_subcommand("encode", "Turn typed or plain JSON into a map text");
    CLI::Option* encodeJsonText =
        encode->add_option("JSON", text, "JSON object (default: standard input)");
    encode->footer(std::string(kEncodeHelp) + "\n" + kExitHelp);
    encode->callback([&] {
        action = [&] {
            writeOut(encodeJson(inputText(text, encodeJsonText->count() > 0)));
            return 0;
        };
    });

    CLI::App* check = app.add_subcommand("check", "Report what in a map text would not survive a round trip");
    CLI::Option* checkText = check->add_option("TEXT", text, "Map text (default: standard input)");
    check->footer(kCheckHelp);
    check->callback([&] {
        action = [&] { return runCheck(inputText(text, checkText->count() > 0)); };
    });

    CLI::App* event = app.add_subcommand("event", "Print the name of a status, event or info code");
    event->add_option("CODE", number, "Status code, e.g. -9999 or 3001")->required();
    event->footer(std::string(kNumberHelp) +
                  "\nCode 0 has the empty name: the output is an empty line.\n\n" + kExitHelp);
    event->callback([&] {
        action = [&] {
            writeOut(eventName(number) + "\n");
            return 0;
        };
    });

    CLI::App* dataspace = app.add_subcommand("dataspace", "Print the name of a graphics dataspace value");
    dataspace->add_option("VALUE", number, "Dataspace value, e.g. 0x08810000")->required();
    dataspace->footer(std::string(kNumberHelp) + "\n\n" + kExitHelp);
    dataspace->callback([&] {
        action = [&] {
            writeOut(dataspaceName(number) + "\n");
            return 0;
        };
    });

    CLI::App* fourcc = app.add_subcommand("fourcc", "Convert between a FourCC code and its four characters");
    fourcc->add_option("CODE|TEXT", number, "A code (0x76696E74, 1986621044) or four characters (vint)")
        ->required();
    fourcc->footer(std::string(kNumberHelp) +
                   "\nA number prints its four characters (the first from the top byte; bytes\n"
                   "outside printable ASCII as \\xNN); any other text of four bytes prints its\n"
                   "code as \"0x<hex> <decimal>\".\n\n" +
                   kExitHelp);
    fourcc->callback([&] {
        action = [&] {
            writeOut(fourccText(number) + "\n");
            return 0;
        };
    });

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        const std::string helpCommand =
            chosen.empty() ? "rivo-utils --help" : "rivo-utils " + chosen.front()->get_name() + " --help";
        std::fprintf(stderr, "rivo-utils: %s (see %s)\n", oneLine(e.what()).c_str(),
                     helpCommand.c_str());
        return kExitBadUsage;
    }

    command = app.get_subcommands().front()->get_name();
    catchLibraryLog();
    try {
        return action();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rivo-utils %s: %s\n", command.c_str(), oneLine(e.what()).c_str());
        return kExitBadInput;
    }
}
