// check: its findings, by calling the tool's functions, and the one table
// of the kinds of finding that the messages and the help come from. The
// binary's exit statuses are tested in RivoUtilsToolTest.cpp.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "Lines.h"
#include "ToolTestTexts.h"

namespace {

using namespace rivo_tool;

using rivo_tool_test::kAllTypes;
using rivo_tool_test::nestedText;

// Whether `message` is `pattern` with each "{}" standing for any text.
bool matches(std::string_view message, std::string_view pattern) {
    // Splits the pattern at its first "{}" and recurses for what follows, so a pattern may hold
    // several holes. For "repeated key {} (first at offset {}): the last one wins" the fixed head
    // is the 13 bytes "repeated key ", and the second hole is left to the recursive call.
    const size_t hole = pattern.find("{}");
    // Without a hole the rest must be equal to its end, which keeps a longer message from passing
    // on a matching head.
    if (hole == std::string_view::npos) return message == pattern;
    // A message shorter than the head fails here too, because substr cuts it short and the two
    // differ. The loop below therefore starts at an offset that lies within the message.
    if (message.substr(0, hole) != pattern.substr(0, hole)) return false;
    const std::string_view rest = pattern.substr(hole + 2);
    // The hole may stand for no text at all (at == hole) or for the whole rest (at ==
    // message.size()). Without the "<=" a pattern that ends in "{}" would match nothing, since its
    // empty rest equals only the empty tail.
    for (size_t at = hole; at <= message.size(); ++at) {
        if (matches(message.substr(at), rest)) return true;
    }
    return false;
}

// check's lines for `text` are `findings`, and each finding's message is one
// of kFindingKinds.
void expectFindings(const std::string& text, const std::string& findings) {
    // Some texts run to 100000 bytes and more, so a failure shows only the first 80.
    const std::string shown = text.substr(0, 80);
    size_t count = 0;
    // Only the returned lines are compared; count is handed over but not looked at afterwards.
    EXPECT_EQ(checkText(text, 0, count), findings) << shown;
    // A second pass over the same text through checkMapText, which gives the findings as objects,
    // so that the message can be held against the table without its offset and key.
    for (const Finding& f : checkMapText(text)) {
        bool known = false;
        for (size_t i = 0; i < kFindingKindCount; ++i) {
            // It is enough that some kind fits. Whether it is the right kind for the text is
            // settled by the exact lines compared above.
            known = known || matches(f.message, kFindingKinds[i].message);
        }
        EXPECT_TRUE(known) << "a message of no kind of finding: " << f.message;
    }
}

// The path of the map `depth` map arrays "k" deep: "k[0].k[0]...k[0]".
std::string deepPath(int depth) {
    // One step is there from the start and the loop adds depth - 1 more: depth 3 gives
    // "k[0].k[0].k[0]".
    std::string path = "k[0]";
    for (int i = 1; i < depth; ++i) path += ".k[0]";
    return path;
}

// Offsets count bytes from the start of the text. An entry such as "b=2@1986621044" takes 14 bytes
// and its ';' one more, so the third entry of the repeated key cases stands at 30. The nested
// texts of 64 and 5000 levels expect the same single finding at the same offset, since nothing
// below the limit is reported.
TEST(ToolCheck, ReportsEachFindingWithItsOffset) {
    // The length cases come in pairs on both sides of the limit: a key of 100000 bytes passes and
    // one of 100001 does not. A value counts with its '@' and type code, hence 100000 + 11 =
    // 100011 bytes, and the same value gives no finding as the last entry. The text with a zero
    // byte needs its length, 29, spelled out, as a plain literal would end at the zero.
    const struct {
        std::string text;
        std::string findings;
    } cases[] = {
        {kAllTypes, ""},
        {"b=2@1986621044;a=1@1986621044;b=3@1986621044",
         "offset 30: key b: repeated key b (first at offset 0): the last one wins\n"},
        {"c=1@1986621044;b=1@1986621044;b=2@1986621044",
         "offset 30: key b: repeated key b (first at offset 15): the last one wins\n"},
        {"k=[x@1987277938;z=1@1986621044",
         "offset 2: key k: this '[' never closes; the value ends at the next ';'\n"},
        {"a=1;b=2@9",
         "offset 2: key a: value without '@': read as a string holding the whole value text\n"
         "offset 8: key b: unknown type code 9: read as a string holding the whole value text\n"},
        {"a=[x@1987277938;b=]@1987277938",
         "offset 15: key a: the '[' at offset 2 reaches over this ';' in a value that is no map or "
         "string array: a string beginning with '[' may have swallowed the entries after it\n"},
        {"k=5@1634299508",
         "offset 2: key k: array payload of type int32[] is not enclosed in '[' and ']'\n"},
        {"k=[a=1@1986621044\\b=[x=1@1986621044\\y=2@1986621044]@1634689642]@1634689642",
         "offset 35: key k: map array cannot be cut apart: this backslash lies inside the brackets "
         "of "
         "an element's value (a nested map array of two or more maps, or a string element "
         "holding a backslash)\n"},
        {"k=[s=a\\b@1987277938]@1634689642",
         "offset 6: key k: map array cannot be cut apart: this backslash does not follow a "
         "complete "
         "entry (a key or string of a nested map holding a backslash)\n"},
        {"k=[a=1@1986621044;a=2@1986621044]@1634689642",
         "offset 18: key k[0].a: repeated key a (first at offset 3): the last one wins\n"},
        {"a=1@1986621044;junk", "offset 15: text without '=' after the last entry is dropped\n"},
        {std::string("a=1@1986621044\0b=2@1986621044", 29),
         "offset 14: a zero byte ends the text here; the rest is ignored\n"},
        {std::string(100001, 'k') + "=1@1986621044",
         "offset 0: key " + std::string(40, 'k') +
             "...: key of 100001 bytes is over the limit of 100000 bytes: reading stops here, "
             "the rest is dropped\n"},
        {std::string(100000, 'k') + "=1@1986621044", ""},
        {"a=" + std::string(100000, 'x') + "@1987277938;b=1@1986621044",
         "offset 2: key a: value of 100011 bytes is over the limit of 100000 bytes: reading stops "
         "here, this entry and the rest are dropped\n"},
        {"b=1@1986621044;a=" + std::string(100000, 'x') + "@1987277938", ""},
        {"k=[" + std::string(100001, '1') + "]@1634299508",
         "offset 3: key k: array element of 100001 bytes is over the limit of 100000 bytes: it and "
         "the rest of the array are dropped\n"},
        {"k=[" + std::string(100000, 'x') + "]@1634956402", ""},
        {nestedText(63), ""},
        {nestedText(64), "offset 192: key " + deepPath(64) +
                             ": map nested 64 levels deep, the deepest the reader goes: it is left "
                             "empty\n"},
        {nestedText(5000),
         "offset 192: key " + deepPath(64) +
             ": map nested 64 levels deep, the deepest the reader goes: it is left "
             "empty\n"},
    };
    for (const auto& c : cases) {
        expectFindings(c.text, c.findings);
    }
}

// Each payload that does not read back as it is written, with what it reads as.
TEST(ToolCheck, ReportsPayloadsThatDoNotReadAsWritten) {
    // The expected readings show the number rules at work: out of range values stop at the nearest
    // limit, trailing text is dropped ("12x" gives 12), a leading 0x means hexadecimal and a
    // leading 0 octal ("010" gives 8). Offsets point at the payload or the array element, not at
    // the entry: in "a=[1,x,3]" the x is at 5. A quoted payload is cut after 40 bytes, with "..."
    // behind it.
    const struct {
        std::string text;
        std::string findings;
    } cases[] = {
        {"a=abc@1986621044", "offset 2: key a: int32 payload \"abc\" reads as 0\n"},
        {"a=@1986621044", "offset 2: key a: int32 payload \"\" reads as 0\n"},
        {"a=12x@1986621044", "offset 2: key a: int32 payload \"12x\" reads as 12\n"},
        {"a=99999999999@1986621044",
         "offset 2: key a: int32 payload \"99999999999\" reads as 2147483647\n"},
        {"a=-99999999999999999999@1986817639",
         "offset 2: key a: int64 payload \"-99999999999999999999\" reads as "
         "-9223372036854775808\n"},
        {"a=0x10@1986621044", "offset 2: key a: int32 payload \"0x10\" reads as 16\n"},
        {"a=010@1986621044", "offset 2: key a: int32 payload \"010\" reads as 8\n"},
        {"a=+5@1986621044;b= 6@1986817639",
         "offset 2: key a: int32 payload \"+5\" reads as 5\noffset 18: key b: int64 payload \" 6\" "
         "reads as 6\n"},
        {"a=yes@1986161774;b=TRUE@1986161774",
         "offset 2: key a: bool payload \"yes\" reads as false\noffset 19: key b: bool payload "
         "\"TRUE\" reads as "
         "false\n"},
        {"a=1.5x@1986423924", "offset 2: key a: float payload \"1.5x\" reads as 1.5\n"},
        {"a=one@1986423924", "offset 2: key a: float payload \"one\" reads as 0\n"},
        {"a=1e99@1986423924", "offset 2: key a: float payload \"1e99\" reads as inf\n"},
        {"a=[1,x,3]@1634299508", "offset 5: key a: int32[] element \"x\" reads as 0\n"},
        {"a=[1,,3]@1634496103", "offset 5: key a: int64[] element \"\" reads as 0\n"},
        {"a=[-1,18446744073709551615,18446744073709551616]@1635085422",
         "offset 27: key a: uint64[] element \"18446744073709551616\" reads as "
         "18446744073709551615\n"},
        {"m=[a=x@1986621044\\b=[n=2x@1986621044]@1634689642]@1634689642",
         "offset 5: key m[0].a: int32 payload \"x\" reads as 0\noffset 23: key m[1].b[0].n: int32 "
         "payload \"2x\" reads as 2\n"},
        {"a=" + std::string(50, '9') + "@1986621044", "offset 2: key a: int32 payload \"" +
                                                          std::string(40, '9') +
                                                          "\"... reads as 2147483647\n"},
        {"a=1@0x76696E74",
         "offset 4: key a: type code \"0x76696E74\" is not in its ten-digit decimal form: it reads "
         "as "
         "1986621044 (int32)\n"},
        {"a=1@ 1986621044;b=x@+1987277938;c=1@1986621044x",
         "offset 4: key a: type code \" 1986621044\" is not in its ten-digit decimal form: it "
         "reads as "
         "1986621044 (int32)\n"
         "offset 20: key b: type code \"+1987277938\" is not in its ten-digit decimal form: it "
         "reads as "
         "1987277938 (string)\n"
         "offset 36: key c: type code \"1986621044x\" is not in its ten-digit decimal form: it "
         "reads as "
         "1986621044 (int32)\n"},
        // What flatten() writes reads as written.
        {"a=-2147483648@1986621044;b=0@1986621044;c=-0@1986423924;d=1.23457e+06@1986423924;"
         "e=-nan@1986423924;f=false@1986161774;g=[-1,0]@1635085422;s=0x1@1987277938",
         ""},
    };
    for (const auto& c : cases) {
        expectFindings(c.text, c.findings);
    }
}

// A log excerpt given without --lines: the entry c becomes part of b's value.
TEST(ToolCheck, ReportsANewlineInATextGivenWithoutLines) {
    // The first entry with its ';' takes 15 bytes and "b=x@1987277938" another 14, so the newline
    // is at 29.
    expectFindings("a=1@1986621044;b=x@1987277938\nc=2@1987277938",
                   "offset 29: a newline inside the text: flatten() writes one only inside a key "
                   "or string; for one text per line, give --lines\n");
    // Several newlines still make one finding, placed at the first of them, with the number of all
    // in brackets.
    expectFindings("a=1@1986621044\nb=x@1987277938\nc=2@1987277938",
                   "offset 14: a newline inside the text (2 in all): flatten() writes one only "
                   "inside a key or string; for one text per line, give --lines\n");
}

// Each kind of finding is in the help, and its message takes its parts in
// order.
TEST(ToolCheck, FindingKindsFeedTheHelpAndTheMessages) {
    const std::string help = findingKindsHelp();
    for (size_t i = 0; i < kFindingKindCount; ++i) {
        // A kind's help may run over several lines, so only its first is looked up. Without a
        // newline find gives npos and substr keeps the whole text.
        const std::string first = std::string(kFindingKinds[i].help)
                                      .substr(0, std::string(kFindingKinds[i].help).find('\n'));
        // The "  - " in front and the newline behind tie the match to a full list item, so a kind
        // whose text only begins another item does not pass.
        EXPECT_NE(help.find("  - " + first + "\n"), std::string::npos) << first;
    }
    // The parts fill the holes from left to right: "n" becomes the key and "0" the offset. Swapped
    // holes in the table would show here.
    EXPECT_EQ(findingMessage(FindingKind::kRepeatedKey, {"n", "0"}),
              "repeated key n (first at offset 0): the last one wins");
    // A message without holes is asked for without parts and must come out as it stands in the
    // table.
    EXPECT_EQ(findingMessage(FindingKind::kBracketNeverCloses),
              "this '[' never closes; the value ends at the next ';'");
}

// The reader's own log lines come with a checked read, from the read's
// record (decode falls back on them should check find nothing); text dropped
// without a log line has none.
TEST(ToolCheck, ACheckedReadCarriesTheReadersLogLines) {
    // Three things are wrong in this text: a has no '@', the '[' of c never closes, and "tail" has
    // no '='. Only the first is expected to leave a log line, so the count is 1 and not 3.
    const CheckedRead read = readChecked("a=x;b=1@1986621044;c=[1@1634299508;tail");
    EXPECT_EQ(read.readerLineCount, 1u);
    EXPECT_EQ(read.readerLines,
              (std::vector<std::string>{
                  "TypedValue \"x\" is outside the value text format, kept as a string"}));
    // The same text has no findings in the first test; here it must leave no log lines either.
    const CheckedRead clean = readChecked(kAllTypes);
    EXPECT_EQ(clean.readerLineCount, 0u);
    EXPECT_TRUE(clean.readerLines.empty());
}

}  // namespace
