// Runs the rivo-utils binary on fixed inputs and compares its output, exit
// status and stderr.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "ToolTestTexts.h"

namespace {

using rivo_tool_test::countLines;
using rivo_tool_test::Result;
using rivo_tool_test::run;
using rivo_tool_test::TempFile;

using rivo_tool_test::kAllTypes;
using rivo_tool_test::nestedText;

// The keys come out in sorted order, and each level of map[] indents its [index] lines by two
// blanks and the entries below them by two more. The l value has magnitude 2^53 + 1, which a
// double can't hold, so printing it right needs integer handling from end to end.
// 18446744073709551615 is 2^64 - 1, the uint64 reading of -1.
TEST(RivoUtilsDecode, TreeShowsEveryTypeAndNestedMapsWithTheirIndex) {
    const Result r = run({"decode", kAllTypes});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "b: bool true\n"
              "f: float 1.5\n"
              "i: int32 -7\n"
              "ia: int32[] [1, -2, 3]\n"
              "l: int64 -9007199254740993\n"
              "la: int64[] [5000000000, -1]\n"
              "m: map[] (2)\n"
              "  [0]\n"
              "    k: int32 1\n"
              "    s: string \"x\"\n"
              "  [1]\n"
              "    n: map[] (1)\n"
              "      [0]\n"
              "        z: int32 0\n"
              "s: string \"cam 0\"\n"
              "sa: string[] [\"a\", \"b c\"]\n"
              "ua: uint64[] [18446744073709551615, 7]\n");
}

TEST(RivoUtilsDecode, TreeQuotesKeysAndEscapesStrings) {
    // A key with a blank and the empty key are quoted, while k stays bare. In strings the byte
    // 0xff, which is never valid UTF-8, becomes the four characters \xff, and the two bytes of a
    // valid character pass through unchanged. In "m=[\]" the single backslash separates two empty
    // maps, hence "(2)", whereas "[]" holds no element. The empty text is a valid map that prints
    // nothing.
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"a b=x\ty@1987277938", "\"a b\": string \"x\\ty\"\n"},
        {"=\"q\"\\@1987277938", "\"\": string \"\\\"q\\\"\\\\\"\n"},
        {"k=\xff\xc3\xa9@1987277938", "k: string \"\\xff\xc3\xa9\"\n"},
        {"m=[\\]@1634689642;e=[]@1634956402",
         "e: string[] []\nm: map[] (2)\n  [0] (empty)\n  [1] (empty)\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const Result r = run({"decode", c.text});
        EXPECT_EQ(r.status, 0) << c.text;
        EXPECT_EQ(r.out, c.tree) << c.text;
    }
}

TEST(RivoUtilsDecode, ReadsStandardInputWithoutItsTrailingNewline) {
    // No text argument and "-" both mean standard input, so both must give the same result.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"decode"}, std::vector<std::string>{"decode", "-"}}) {
        // The ending is "\r\n": both characters must go, or the '\r' would become part of the
        // number after '@' and spoil the type.
        const Result r = run(args, "s=x@1987277938\r\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "s: string \"x\"\n");
    }
}

TEST(RivoUtilsDecode, LenientShowsWhatIsReadWithTheFindingsAsWarnings) {
    // The value is one byte over the limit of 100000. The first entry takes 14 characters and the
    // ';' one, so k stands at offset 15 and its value at 17, the offset in the warning. The entry
    // b is well formed, but reading has stopped before it, so the tree shows a alone.
    const std::string text = "a=1@1986621044;k=" + std::string(100001, 'x') + ";b=2@1986621044";
    const Result r = run({"decode", "--lenient"}, text);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "a: int32 1\n");
    EXPECT_EQ(r.err,
              "rivo-utils decode: warning: offset 17: key k: value of 100001 bytes is over the "
              "limit of 100000 bytes: reading stops here, this entry and the rest are dropped\n");
}

TEST(RivoUtilsDecode, JsonKeepsLargeIntegersExactAndNonFiniteFloatsAsStrings) {
    // JSON numbers are commonly read as doubles, which are exact for integers up to 2^53. So 2^53
    // - 1 stays a number and 2^53 becomes a string, in arrays and nested maps too. The -1 in the
    // uint64[] shows as 2^64 - 1, and -inf, which JSON has no number for, as a string. The float
    // 0.1 must print as 0.1 and not with the digits its conversion to double would add.
    const Result r = run({"decode", "--json",
                          "f=-inf@1986423924;g=0.1@1986423924;l=9007199254740992@1986817639;"
                          "m=[k=9007199254740991@1986817639]@1634689642;"
                          "u=[9007199254740991,9007199254740992,-1]@1635085422"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, R"({
  "f": {
    "type": "float",
    "value": "-inf"
  },
  "g": {
    "type": "float",
    "value": 0.1
  },
  "l": {
    "type": "int64",
    "value": "9007199254740992"
  },
  "m": {
    "type": "map[]",
    "value": [
      {
        "k": {
          "type": "int64",
          "value": 9007199254740991
        }
      }
    ]
  },
  "u": {
    "type": "uint64[]",
    "value": [
      9007199254740991,
      "9007199254740992",
      "18446744073709551615"
    ]
  }
}
)");
}

// decode --json then encode gives back the identical map text.
TEST(RivoUtilsRoundTrip, TypedJsonGivesBackTheIdenticalMapText) {
    // Each text already has its keys in sorted order and its numbers in the form encode writes;
    // another order or spelling would come back changed and fail. The rows cover the integer
    // limits, a uint64 of 2^63 written as a negative number, signed zero and NaN, the smallest
    // float, strings that hold '@' or '[', and empty arrays beside arrays of empty elements: "[,]"
    // is two empty strings.
    const std::string cases[] = {
        kAllTypes,
        "a=-2147483648@1986621044;b=2147483647@1986621044;c=-9223372036854775808@1986817639;"
        "d=9223372036854775807@1986817639;e=[-9223372036854775808,9223372036854775807]@1634496103;"
        "u=[0,-9223372036854775808,9007199254740993]@1635085422",
        "a=0@1986423924;b=-0@1986423924;c=1.23457e+06@1986423924;d=1e-38@1986423924;"
        "e=3.40282e+38@1986423924;f=1.4013e-45@1986423924;g=-inf@1986423924;h=nan@1986423924;"
        "i=-nan@1986423924;j=0.1@1986423924;k=-1234.5@1986423924;l=1.17549e-38@1986423924",
        "a=@1987277938;b=x@y@1987277938;c=[x@1987277938;d=\xc3\xa9 \xc3\xbc@1987277938;"
        "e=a b\\c@1987277938;f=false@1986161774",
        "e=[]@1634299508;f=[]@1634496103;g=[]@1635085422;h=[]@1634956402;m=[]@1634689642;"
        "n=[\\]@1634689642;s=[,]@1634956402",
        "a=[b=[c=[d=[x=1@1986621044]@1634689642]@1634689642;y=[p,q]@1634956402]@1634689642]"
        "@1634689642",
    };
    for (const std::string& text : cases) {
        const Result json = run({"decode", "--json", text});
        // ASSERT ends the test here, since feeding encode the output of a failed decode would only
        // add misleading failures.
        ASSERT_EQ(json.status, 0) << text << "\n" << json.err;
        const Result back = run({"encode"}, json.out);
        // encode ends its output with a newline that the map text itself doesn't have, so it is
        // added to the expected text.
        EXPECT_EQ(back.status, 0) << text << "\n" << back.err;
        EXPECT_EQ(back.out, text + "\n") << json.out;
    }
}

// encode's exit statuses: what it refuses is tested by calling it
// (ToolEncodeTest.cpp).
TEST(RivoUtilsEncode, ARefusalExitsOneWithOneLineOnStderrAndNothingWritten) {
    // The first row is the accepted counterpart: types are inferred from plain JSON, and fps comes
    // before name because the output is sorted by key. In the last row the extra member x keeps
    // the object from counting as a typed entry, and a bare object outside an array is no map
    // either.
    const struct {
        const char* json;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {R"({"name": "cam0", "fps": 30})", 0, "fps=30@1986621044;name=cam0@1987277938\n", ""},
        {R"({"a=b": 1})", 1, "",
         "rivo-utils encode: key a=b: the key holds '=', which the map refuses in keys (= ; @)\n"},
        {R"({"k": {"type": "int32", "value": 1, "x": 0}})", 1, "",
         "rivo-utils encode: key k: an object is a map only as an element of an array (map[]), "
         "or a typed entry {\"type\": ..., \"value\": ...}\n"},
    };
    for (const auto& c : cases) {
        const Result r = run({"encode", c.json});
        EXPECT_EQ(r.status, c.status) << c.json;
        EXPECT_EQ(r.out, c.out) << c.json;
        EXPECT_EQ(r.err, c.err) << c.json;
    }
}

// Objects of a few members and of many (looked up through an index) alike:
// a repeated member keeps the last value.
TEST(RivoUtilsEncode, RepeatedMemberKeepsItsLastValue) {
    // 3 and 40 members put the object on either side of the switch to the index, so both lookups
    // must agree on the last value.
    for (const int members : {3, 40}) {
        std::string json = "{";
        std::string text;
        for (int i = 0; i < members; ++i) {
            json += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
        }
        // Both repeats change the type as well as the value: k1 goes from an integer to a string
        // and k0 to a typed int64 given as a string. The loop leaves a trailing ", ", which these
        // members continue.
        json += "\"k1\": \"again\", \"k0\": {\"type\": \"int64\", \"value\": \"7\"}}";
        const Result r = run({"encode", json});
        EXPECT_EQ(r.status, 0) << members << "\n" << r.err;
        // The expected prefix is 16 characters for k0 and 20 for k1, each counted with its ';',
        // which makes 36. Both stand first because the output is sorted by key.
        EXPECT_EQ(r.out.substr(0, 36), "k0=7@1986817639;k1=again@1987277938;") << members;
        // decode prints one line for each entry here, so the count shows that the repeats replaced
        // their members and added none.
        EXPECT_EQ(countLines(run({"decode"}, r.out).out), static_cast<size_t>(members)) << members;
    }
}

// check's exit statuses: 0 when clean, 1 with the count on stderr when it
// finds anything. What it finds is tested by calling it (ToolCheckTest.cpp).
TEST(RivoUtilsCheck, ExitsOneWithTheCountOfFindings) {
    // The last two rows give check the same kind of text, two lines of a log. Read as one text,
    // the newline lands inside b's value and yields a finding; with --lines the two lines are
    // separate maps and nothing is found. The summary says "1 finding" but "2 findings".
    const struct {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string err;
    } cases[] = {
        {{"check"}, kAllTypes, 0, ""},
        {{"check"},
         "a=abc@1986621044;b=1@1986621044;b=2@1986621044",
         1,
         "rivo-utils check: 2 findings\n"},
        {{"check"},
         "a=1@1986621044;b=x@1987277938\nc=2@1987277938",
         1,
         "rivo-utils check: 1 finding\n"},
        {{"check", "--lines"}, "a=1@1986621044;b=x@1987277938\nc=2@1987277938", 0, ""},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.input;
        // The findings themselves go to stdout and the count to stderr, so stdout is empty exactly
        // when the status is 0.
        EXPECT_EQ(r.out.empty(), c.status == 0) << c.input;
        EXPECT_EQ(r.err, c.err) << c.input;
    }
}

// decode shows nothing of a text not read exactly, and says what and where.
TEST(RivoUtilsDecode, RefusesATextNotReadExactlyNamingKeyAndOffset) {
    // The singular form of the summary, shared by the rows with one finding; rows with more spell
    // out their own count.
    const char kSummary1[] =
        "rivo-utils decode: 1 finding: the text is not read exactly; nothing shown (--lenient "
        "shows what is read)\n";
    // A finding about a payload gives the offset of the payload, and one about a repeated key the
    // offset of the entry. In the first row "fps=30@1986621044;" takes 18 characters and
    // "streams=" eight, so the value starts at 26. Offsets within nested maps still count from the
    // start of the whole text: the x in the third row is at 23, and its path m[1].b[0].c names the
    // index at each level.
    const struct {
        std::string text;
        std::string err;
        std::string lenient;
    } cases[] = {
        // Truncated in the middle of a map array.
        {"fps=30@1986621044;streams=[a=1@1986621044",
         "rivo-utils decode: offset 26: key streams: this '[' never closes; the value ends at "
         "the next ';'\n"
         "rivo-utils decode: offset 26: key streams: int32 payload \"[a=1\" reads as 0\n"
         "rivo-utils decode: 2 findings: the text is not read exactly; nothing shown "
         "(--lenient shows what is read)\n",
         "fps: int32 30\nstreams: int32 0\n"},
        // An array's bracket that never closes: what the library logs, in check's words.
        {"ia=[1,2@1634299508",
         "rivo-utils decode: offset 3: key ia: this '[' never closes; the value ends at the "
         "next ';'\n"
         "rivo-utils decode: offset 3: key ia: array payload of type int32[] is not enclosed in "
         "'[' and ']'\n"
         "rivo-utils decode: offset 6: key ia: array element ended neither by its separator "
         "nor by ']': it and the rest of the array are dropped\n"
         "rivo-utils decode: 3 findings: the text is not read exactly; nothing shown "
         "(--lenient shows what is read)\n",
         "ia: int32[] [1]\n"},
        {"m=[a=1@1986621044\\b=[c=x@1986621044]@1634689642]@1634689642",
         "rivo-utils decode: offset 23: key m[1].b[0].c: int32 payload \"x\" reads as 0\n" +
             std::string(kSummary1),
         "m: map[] (2)\n  [0]\n    a: int32 1\n  [1]\n    b: map[] (1)\n      [0]\n"
         "        c: int32 0\n"},
        {"d=1@1986621044;d=2@1986621044",
         "rivo-utils decode: offset 15: key d: repeated key d (first at offset 0): the last one "
         "wins\n" +
             std::string(kSummary1),
         "d: int32 2\n"},
        {"a=1@1986621044;junk",
         "rivo-utils decode: offset 15: text without '=' after the last entry is dropped\n" +
             std::string(kSummary1),
         "a: int32 1\n"},
    };
    for (const auto& c : cases) {
        const Result r = run({"decode"}, c.text);
        EXPECT_EQ(r.status, 1) << c.text;
        EXPECT_EQ(r.out, "") << c.text;
        EXPECT_EQ(r.err, c.err) << c.text;
        // --json must refuse just as the tree does, with empty stdout, so that a consumer never
        // gets a partial object.
        const Result json = run({"decode", "--json"}, c.text);
        EXPECT_EQ(json.status, 1) << c.text;
        EXPECT_EQ(json.out, "") << c.text;
        // --lenient turns the same input into status 0 and shows the values as the reader took
        // them: an unreadable int32 shows as 0 and a repeated key with its last value.
        const Result lenient = run({"decode", "--lenient"}, c.text);
        EXPECT_EQ(lenient.status, 0) << c.text;
        EXPECT_EQ(lenient.out, c.lenient) << c.text;
    }
    // A string beginning with a '[' that never closes reads as written.
    const Result string = run({"decode"}, "k=[x@1987277938;z=1@1986621044");
    // No value is lost in this reading, so decode accepts the text, although check reports the
    // same open '[' as a finding (see LinesAreTextsOfTheirOwnWithTheirNumbers).
    EXPECT_EQ(string.status, 0) << string.err;
    EXPECT_EQ(string.out, "k: string \"[x\"\nz: int32 1\n");
}

TEST(RivoUtilsDecode, LinesFindingsCarryTheirLineNumbersAndTheLinesAreLeftOut) {
    const Result r =
        run({"decode", "--lines"},
            "a=1@1986621044\n\nb=yes@1986161774\nc=[1,x]@1634299508;c=[2]@1634299508\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "line 1:\na: int32 1\n");
    EXPECT_EQ(r.err,
              "rivo-utils decode: line 3: offset 2: key b: bool payload \"yes\" reads as false\n"
              "rivo-utils decode: line 4: offset 5: key c: int32[] element \"x\" reads as 0\n"
              "rivo-utils decode: line 4: offset 19: key c: repeated key c (first at offset 0): "
              "the last one wins\n"
              "rivo-utils decode: 2 of 3 lines with a map text not shown (3 findings: not read "
              "exactly; --lenient shows what is read)\n");
    const Result clean = run({"decode", "--lines"}, "a=1@1986621044\n\nb=true@1986161774\n");
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "line 1:\na: int32 1\nline 3:\nb: bool true\n");
}

// The JSON form of nestedText(depth).
std::string nestedJson(int depth) {
    std::string json = R"({"z": 1})";
    // Each round wraps the map so far in a one-element array under k, so depth 1 gives {"k":
    // [{"z": 1}]}. The shape has to match nestedText, whose result is compared with encode's
    // output for it.
    for (int i = 0; i < depth; ++i) json = R"({"k": [)" + json + "]}";
    return json;
}

TEST(RivoUtilsEncode, RefusesMapsNestedAsDeepAsTheReaderLeavesEmpty) {
    // 63 levels are the most encode accepts and 64 the first it refuses, so the pair fixes the
    // limit from both sides.
    const Result deepest = run({"encode"}, nestedJson(63));
    EXPECT_EQ(deepest.status, 0) << deepest.err;
    EXPECT_EQ(deepest.out, nestedText(63) + "\n");

    const Result tooDeep = run({"encode"}, nestedJson(64));
    EXPECT_EQ(tooDeep.status, 1);
    EXPECT_EQ(tooDeep.out, "");
    // The search is for the end of the message because the key path before it repeats k[0] for the
    // outer levels.
    EXPECT_NE(tooDeep.err.find("k[0]: this map is nested 64 map arrays deep, where the map text "
                               "reader leaves maps empty\n"),
              std::string::npos)
        << tooDeep.err;
}

TEST(RivoUtilsUsage, BadUsageExitsTwoAndHelpZero) {
    // A row with status 0 needs a non-null inHelp, as it goes straight to find(); rows with status
    // 2 never use it. The version row relies on RIVO_UTILS_VERSION being a string literal, which
    // the compiler joins with its neighbours.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* inHelp;  // for status 0: a text the help shows
    } cases[] = {
        {{}, 2, nullptr},
        {{"frobnicate"}, 2, nullptr},
        {{"decode", "--nope"}, 2, nullptr},
        {{"decode", "a=1@1986621044", "b"}, 2, nullptr},
        {{"event"}, 2, nullptr},
        {{"decdoe", "x"}, 2, nullptr},
        {{"--help"}, 0, "dataspace"},
        {{"--version"}, 0, "rivo-utils " RIVO_UTILS_VERSION "\n"},
        {{"decode", "--help"}, 0, "2^53"},
        {{"encode", "--help"}, 0, "inferred"},
        {{"check", "--help"}, 0, "offset <N>"},
        {{"event", "--help"}, 0, "0x hexadecimal"},
        {{"dataspace", "--help"}, 0, "VALUE"},
        {{"fourcc", "--help"}, 0, "four characters"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        // The first row has no arguments, so args[0] must not be touched there.
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << shown;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "") << shown;
            // A usage error is a single line that doesn't spill the whole help text onto stderr.
            EXPECT_EQ(countLines(r.err), 1u) << shown << "\n" << r.err;
        } else {
            EXPECT_NE(r.out.find(c.inHelp), std::string::npos) << shown << "\n" << r.out;
        }
    }
}

TEST(RivoUtilsUsage, NamesTheNearestSubcommandOfAMisspeltOne) {
    // Two swapped letters or one missing letter are near enough for a suggestion. "frobnicate"
    // resembles no subcommand, and its message then leaves the "did you mean" part out.
    const struct {
        const char* word;
        const char* message;
    } cases[] = {
        {"decdoe",
         "rivo-utils: unknown subcommand \"decdoe\"; did you mean 'decode'? (see rivo-utils "
         "--help)\n"},
        {"encod",
         "rivo-utils: unknown subcommand \"encod\"; did you mean 'encode'? (see rivo-utils "
         "--help)\n"},
        {"chek",
         "rivo-utils: unknown subcommand \"chek\"; did you mean 'check'? (see rivo-utils "
         "--help)\n"},
        {"frobnicate", "rivo-utils: unknown subcommand \"frobnicate\" (see rivo-utils --help)\n"},
    };
    for (const auto& c : cases) {
        const Result r = run({c.word, "a=1@1986621044"});
        EXPECT_EQ(r.status, 2) << c.word;
        EXPECT_EQ(r.out, "") << c.word;
        EXPECT_EQ(r.err, c.message) << c.word;
    }
}

TEST(RivoUtilsDecode, CompactJsonIsOneLineWithoutBlanks) {
    // Only the blanks between JSON tokens go; the one inside the string "x y" is data and must
    // stay.
    const Result r =
        run({"decode", "--json", "--compact", "a=1@1986621044;m=[s=x y@1987277938]@1634689642"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, R"({"a":{"type":"int32","value":1},"m":{"type":"map[]",)"
                     R"("value":[{"s":{"type":"string","value":"x y"}}]}})"
                     "\n");
    // encode must take the compact form as readily as the indented one and give back the same map
    // text.
    EXPECT_EQ(run({"encode"}, r.out).out, "a=1@1986621044;m=[s=x y@1987277938]@1634689642\n");
    const Result alone = run({"decode", "--compact", "a=1@1986621044"});  // implies --json
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, "{\"a\":{\"type\":\"int32\",\"value\":1}}\n");
}

// -f FILE and --file FILE on the three subcommands that read a text; a text
// longer than an argument may be.
TEST(RivoUtilsInput, ReadsTheTextFromTheFileGivenWithF) {
    std::string longText;
    for (int i = 0; i < 20000; ++i) {
        // Counting from 100000 gives every key six digits, so the keys are distinct. The whole
        // text comes to 488889 bytes, well over the 256 KiB asserted below.
        longText +=
            (i ? ";k" : "k") + std::to_string(100000 + i) + "=" + std::to_string(i) + "@1986621044";
    }
    ASSERT_GT(longText.size(), 256u * 1024);
    const TempFile text("b=2@1986621044;a=x@1987277938\n");
    const TempFile json("{\"b\": 2, \"a\": \"x\"}\n");
    const TempFile repeated("a=1@1986621044;a=2@1986621044");
    const TempFile longFile(longText + "\n");
    // The file holds b before a, and both decode and encode put a first. Each row needs at least
    // three arguments, because the failure messages print args[2].
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"decode", "-f", text.path()}, 0, "a: string \"x\"\nb: int32 2\n"},
        {{"decode", "--file", text.path()}, 0, "a: string \"x\"\nb: int32 2\n"},
        {{"encode", "-f", json.path()}, 0, "a=x@1987277938;b=2@1986621044\n"},
        {{"check", "-f", repeated.path()},
         1,
         "offset 15: key a: repeated key a (first at offset 0): the last one wins\n"},
        {{"encode", "-f", longFile.path()}, 1, ""},  // a map text is no JSON
        {{"check", "-f", longFile.path()}, 0, ""},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[2] << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[0] << " " << c.args[2];
    }
    const Result longTree = run({"decode", "-f", longFile.path()});
    EXPECT_EQ(longTree.status, 0);
    // Each int32 entry takes one line of the tree, so the count shows that the long file was read
    // to its end.
    EXPECT_EQ(countLines(longTree.out), 20000u);

    // "-" stands for standard input after -f too, and not for a file of that name.
    const Result stdinDash = run({"decode", "-f", "-"}, "s=x@1987277938\n");
    EXPECT_EQ(stdinDash.out, "s: string \"x\"\n");
    const Result missing = run({"decode", "-f", "/nonexistent/rivo-utils-input"});
    // A file that can't be opened is a failure of the run and exits 1; giving both a file and a
    // text, as below, is bad usage and exits 2.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("cannot open \"/nonexistent/rivo-utils-input\""), std::string::npos);
    EXPECT_EQ(run({"decode", "-f", text.path(), "a=1@1986621044"}).status, 2);  // both
}

TEST(RivoUtilsInput, RefusesAFileNameGivenAsTheText) {
    const TempFile file("a=1@1986621044\n");
    for (const char* command : {"decode", "check", "encode"}) {
        const Result r = run({command, file.path()});
        EXPECT_EQ(r.status, 2) << command;
        EXPECT_EQ(r.out, "") << command;
        // The character missed depends on what the command reads: encode, the one starting with
        // 'e', expects JSON and so a '{', while decode and check expect an entry with '='. The
        // path of the temporary file must hold neither character, or it would be taken as a text.
        EXPECT_EQ(r.err, std::string("rivo-utils ") + command + ": \"" + file.path() +
                             "\" names a file and holds no '" + (command[0] == 'e' ? "{" : "=") +
                             "'; to read the file, give -f " + file.path() + " (see rivo-utils " +
                             command + " --help)\n");
    }
    // A text without an entry that names no file is read as a text, one
    // which decode refuses unless --lenient; one that looks like a file name
    // is no such file (ToolLinesTest.cpp).
    const Result notAFile = run({"decode", "--json", "no-entry"});
    EXPECT_EQ(notAFile.status, 1);
    EXPECT_EQ(notAFile.out, "");
    // Comparing find() with 0 demands that stderr begins with this text and leaves the rest of the
    // message open.
    EXPECT_EQ(notAFile.err.find("rivo-utils decode: offset 0: text without '='"), 0u)
        << notAFile.err;
    const Result lenient = run({"decode", "--json", "--lenient", "no-entry"});
    EXPECT_EQ(lenient.status, 0);
    // Nothing could be read, yet the output is still valid JSON: an empty object.
    EXPECT_EQ(lenient.out, "{}\n");
}

TEST(RivoUtilsInput, LinesAreTextsOfTheirOwnWithTheirNumbers) {
    // A log excerpt: the entry c of line 2 would be part of b's value read as one text.
    const std::string excerpt =
        "a=1@1986621044;b=x@1987277938\n"
        "c=2@1986621044\r\n"
        "  \n"
        "k=[x@1987277938;z=1@1986621044\n"
        "d=1@1986621044;d=2@1986621044";
    const Result tree = run({"decode", "--lines", "--lenient"}, excerpt);
    EXPECT_EQ(tree.status, 0) << tree.err;
    EXPECT_EQ(tree.out,
              "line 1:\na: int32 1\nb: string \"x\"\n"
              "line 2:\nc: int32 2\n"
              "line 4:\nk: string \"[x\"\nz: int32 1\n"
              "line 5:\nd: int32 2\n");
    // Each line with a map gives one JSON object on a line of its own, and its number sits beside
    // the map, so a key named "line" in the data can't clash with it.
    const Result json =
        run({"decode", "--lines", "--json", "--compact"}, "a=1@1986621044\n\nb=2@1986621044\n");
    EXPECT_EQ(json.out,
              "{\"line\":1,\"map\":{\"a\":{\"type\":\"int32\",\"value\":1}}}\n"
              "{\"line\":3,\"map\":{\"b\":{\"type\":\"int32\",\"value\":2}}}\n");

    const Result check = run({"check", "--lines"}, excerpt);
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out,
              "line 4: offset 2: key k: this '[' never closes; the value ends at the next ';'\n"
              "line 5: offset 15: key d: repeated key d (first at offset 0): the last one wins\n");
    EXPECT_EQ(check.err, "rivo-utils check: 2 findings\n");
    const Result clean = run({"check", "--lines"}, "a=1@1986621044\nb=x@1987277938\n");
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "");

    const Result logged =
        run({"decode", "--lines", "--lenient"},
            "a=1@1986621044\nk=" + std::string(100001, 'x') + ";b=2@1986621044\n");
    EXPECT_EQ(logged.out, "line 1:\na: int32 1\nline 2:\n");
    EXPECT_EQ(logged.err.find("rivo-utils decode: line 2: warning: offset 2: key k: value of "
                              "100001 bytes is over the limit"),
              0u)
        << logged.err;
}

// What encode would write but the reader would not give back as the map.

// A map text of about 10 MB on standard input.
TEST(RivoUtilsLargeInput, DecodesAndChecksTenMegabytesFromStandardInput) {
    constexpr int kEntries = 400000;
    std::string text;
    text.reserve(kEntries * 26);
    // The longest entry is 27 characters (';', the key of eight, '=', six digits, '@' and ten
    // digits), so 64 bytes are enough. A longer format must still fit, since snprintf cuts off
    // what doesn't.
    char entry[64];
    for (int i = 0; i < kEntries; ++i) {
        // Zero padding makes the order of the keys as text the same as their numeric order, so the
        // entry written last is also the last line of the tree.
        std::snprintf(entry, sizeof entry, "%sk%07d=%d@1986621044", i ? ";" : "", i, i);
        text += entry;
    }
    ASSERT_GT(text.size(), 10u * 1000 * 1000);

    const Result tree = run({"decode"}, text);
    EXPECT_EQ(tree.status, 0);
    EXPECT_EQ(countLines(tree.out), static_cast<size_t>(kEntries));
    const std::string lastLine = "k0399999: int32 399999\n";
    EXPECT_EQ(tree.out.substr(tree.out.size() - lastLine.size()), lastLine);

    // The repeat is placed at the far end from its first occurrence. Its offset is text.size() + 1
    // because the ';' takes position text.size().
    const Result check = run({"check"}, text + ";k0000000=0@1986621044");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out,
              "offset " + std::to_string(text.size() + 1) +
                  ": key k0000000: repeated key k0000000 (first at offset 0): the last one wins\n");
}

// The same text through decode --json and back through encode, indented and
// compact, in time linear in its size.
TEST(RivoUtilsLargeInput, TenMegabytesThroughJsonAndBackGiveTheIdenticalText) {
    constexpr int kEntries = 160000;
    std::string text;
    char entry[96];
    for (int i = 0; i < kEntries; ++i) {
        // An entry has at most 63 characters, within the 96 of the buffer. Each is a map array
        // with one map of two entries, so nested maps and strings are covered at this size too.
        std::snprintf(entry, sizeof entry, "%sk%07d=[n=%d@1986621044;s=v%d@1987277938]@1634689642",
                      i ? ";" : "", i, i, i);
        text += entry;
    }
    ASSERT_GT(text.size(), 9u * 1000 * 1000);
    for (const bool compact : {false, true}) {
        std::vector<std::string> args{"decode", "--json"};
        if (compact) args.push_back("--compact");
        const Result json = run(args, text);
        ASSERT_EQ(json.status, 0) << json.err;
        // Indented, each entry takes 15 lines: four to open the key, its type, the array and the
        // map, four each for n and s, and three to close. The outer braces add 2, which gives
        // 2400002 lines.
        EXPECT_EQ(countLines(json.out), compact ? 1u : 15u * kEntries + 2) << compact;
        const Result back = run({"encode"}, json.out);
        EXPECT_EQ(back.status, 0) << back.err;
        // The texts are compared inside EXPECT_TRUE because EXPECT_EQ would print both of them,
        // over 9 MB each, on a mismatch.
        EXPECT_TRUE(back.out == text + "\n") << compact;
    }
    // Plain JSON with its members in descending key order.
    std::string plain = "{";
    // The test reads i before lowering it, so the body runs from 159999 down to 0, and at 0 the
    // closing brace takes the place of the comma.
    for (int i = kEntries; i-- > 0;) {
        plain += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + (i ? ", " : "}");
    }
    const Result encoded = run({"encode"}, plain);
    EXPECT_EQ(encoded.status, 0) << encoded.err;
    // The keys aren't padded here and sort as text: k1 is followed by k10, not k2. The first two
    // are k0 and k1 either way, 15 characters each with a ';' between them, hence 31.
    EXPECT_EQ(encoded.out.substr(0, 31), "k0=0@1986621044;k1=1@1986621044");
}

}  // namespace
