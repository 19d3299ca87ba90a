// encode's side of the typed JSON, as library calls (the bytes form, numbers,
// the reasons given, JSON lines, the chunked writing against the whole map),
// and encode --lines as a process: its exit status, its arguments, and a
// line's output written while its input is still open.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <FlattenableMap.h>

#include "Decode.h"
#include "Encode.h"
#include "FlattenableMap/internal/ToolSeam.h"
#include "JsonBytes.h"
#include "LibraryLog.h"
#include "Text.h"
#include "ToolRunner.h"

namespace {

using android::FlattenableMap;
using android::sp;
using android::String8;
using rivo_tool::InputError;

// The library's log lines kept off the test's output, as the tool keeps them:
// what the map refuses the tool learns from the library's records.
class CatchLibraryLog : public ::testing::Environment {
    // gtest owns the environment object and calls this before the first test, so the log is
    // already caught when the first map refuses something.
    void SetUp() override { rivo_tool::catchLibraryLog(); }
};
::testing::Environment* const kCatchLibraryLog =
    ::testing::AddGlobalTestEnvironment(new CatchLibraryLog);

sp<FlattenableMap> mapOf(const std::string& text) {
    // A text that reads badly still gives a map, holding whatever unflatten took from it. Tests
    // that depend on the content compare it themselves.
    sp<FlattenableMap> map = new FlattenableMap;
    // The length goes along, so the text is not measured by its first zero byte.
    map->unflatten(String8(text.data(), text.size()));
    return map;
}

// The message that `encode` (encodeJson or encodeLine) throws for `json`,
// or "" when it throws nothing.
template <typename Encode>
std::string errorOf(Encode encode, const std::string& json) {
    // Only InputError counts as a refusal. Anything else thrown passes through and fails the test,
    // so a crash of another kind cannot be mistaken for an expected message.
    try {
        encode(json);
    } catch (const InputError& e) {
        return e.what();
    }
    return "";
}

std::string encodeError(const std::string& json) {
    // For tests that look only at the refusal; the encoded text, if there is one, is thrown away
    // and "" returned.
    return errorOf([](const std::string& j) { return rivo_tool::encodeJson(j); }, json);
}

// A JSON text and what comes of it: the output, or the message refusing it.
struct Case {
    const char* json;
    // Nothing marks which of the two it is: an output expected where a refusal comes, or the
    // reverse, simply compares unequal.
    const char* result;
};

template <typename Encode>
void expectResults(Encode encode, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // An accepted text is encoded twice, here for the error and again below for the output, so
        // an encode passed in must give the same answer each time.
        const std::string error = errorOf(encode, c.json);
        EXPECT_EQ(error.empty() ? encode(c.json) : error, c.result) << c.json;
    }
}

std::string encodeJsonText(const std::string& json) {
    // A refusal leaves through this call as an InputError, before the text is touched, so errorOf
    // sees it unchanged. For "{}" the output is a lone newline and the result "".
    std::string text = rivo_tool::encodeJson(json);
    text.pop_back();  // its newline
    return text;
}

// ---- The bytes form --------------------------------------------------------

// Texts in key order, as flatten() writes them: decode --json and encode
// give each back byte for byte, however its keys and strings break UTF-8.
// A map holding one value of type `type` under "k", with a payload that
// tells its elements apart. A row added to the type table without a case
// here does not build.
sp<FlattenableMap> mapWithOne(rivo_tool::TypeId type) {
    using rivo_tool::TypeId;
    sp<FlattenableMap> map = new FlattenableMap;
    // There is deliberately no default: with one the compiler could no longer point out an
    // enumerator that has no case. Should a value slip through all the same, the map stays empty
    // and the size check in the test below fails.
    switch (type) {
        // The overload of set, chosen by the C++ type of the argument, decides the stored type: a
        // plain -7 is an int. Changing a literal's suffix here would change the type under test.
        case TypeId::kInt32: map->set("k", -7); break;
        // -(1LL << 40) is -1099511627776, which does not fit 32 bits, so a path that narrows the
        // value would be noticed.
        case TypeId::kInt64: map->set("k", -(1LL << 40)); break;
        // The f makes it a float instead of a double; 1.5 has an exact binary form and a short
        // text, so no rounding blurs the comparison.
        case TypeId::kFloat: map->set("k", 1.5f); break;
        case TypeId::kBool: map->set("k", true); break;
        case TypeId::kString: map->set("k", "text"); break;
        // The array cases hold two different elements each, so that a lost, doubled or swapped
        // element changes the text.
        case TypeId::kInt32Array: {
            android::List<int> list;
            list.push_back(1);
            list.push_back(-2);
            map->set("k", list);
            break;
        }
        case TypeId::kInt64Array: {
            android::List<long long> list;
            list.push_back(1LL << 40);
            list.push_back(-3);
            map->set("k", list);
            break;
        }
        case TypeId::kUint64Array: {
            android::List<unsigned long long> list;
            list.push_back(0);
            // 1ULL << 62 is 4611686018427387904, far beyond 32 bits.
            list.push_back(1ULL << 62);
            map->set("k", list);
            break;
        }
        case TypeId::kStringArray: {
            android::List<String8> list;
            list.push_back(String8("a"));
            list.push_back(String8("b c"));
            map->set("k", list);
            break;
        }
        // Two maps, because only then does the text need the '\\' that separates the maps of an
        // array; one map would leave that separator untried.
        case TypeId::kMapArray: {
            android::List<sp<FlattenableMap>> list;
            list.push_back(mapOf("x=1@1986621044"));
            list.push_back(mapOf("y=z@1987277938"));
            map->set("k", list);
            break;
        }
    }
    return map;
}

TEST(ToolEncodeTypes, EveryTypeOfTheTableComesBackThroughDecodeAndEncode) {
    // Walks the library's own type table, so a new row is tried without a change here once
    // mapWithOne has a case for it.
    for (const android::maptext::TypeInfo& type : android::maptext::kTypes) {
        SCOPED_TRACE(type.name);
        const sp<FlattenableMap> map = mapWithOne(type.id);
        // These two are checks on mapWithOne itself. They are ASSERTs because the comparisons
        // below mean nothing for a map that does not hold the one value of the wanted type.
        ASSERT_EQ(map->size(), 1u);
        ASSERT_EQ(map->valueAt(0)->mType, type.code);
        const std::string json = rivo_tool::decodeJson(*map, true);
        EXPECT_NE(json.find(std::string("\"type\":\"") + type.name + "\""), std::string::npos)
            << json;
        // The round trip is measured against flatten(), not against a text written by hand, and
        // encode adds the newline.
        EXPECT_EQ(rivo_tool::encodeJson(json), std::string(map->flatten().c_str()) + "\n") << json;
        const std::string tree = rivo_tool::decodeTree(*map);
        // rfind with position 0 can match only at the very start, so this asks whether the tree
        // begins with the key and the type name.
        EXPECT_EQ(tree.rfind(std::string("k: ") + type.name + " ", 0), 0u) << tree;
    }
}

TEST(ToolEncodeBytes, TextsThatAreNotUtf8ComeBackByteForByte) {
    // Each text must be exactly what flatten() gives for its map, with sorted keys and ten-digit
    // type codes, because the result is compared with the text itself and not with a second map.
    const std::string texts[] = {
        "s=cam\xff@1987277938",                    // a byte no UTF-8 holds
        "s=abc\xc3@1987277938",                    // a character cut short, as logcat cuts
        "s=\xed\xa0\x80@1987277938",               // a surrogate
        "s=\xc0\x80@1987277938",                   // an overlong zero
        "k\xfe=1@1986621044;k\xff=2@1986621044",   // keys
        "k\\xff=1@1986621044;k\xff=2@1986621044",  // a UTF-8 key that looks like a label
        "a=[ok,\xff,,\xe2\x82]@1634956402",        // string[] elements
        "m=[k\xff=v\xfe@1987277938\\z=1@1986621044]@1634689642",  // inside a nested map
        "e=\xc3\xa9t\xc3\xa9@1987277938;\xc3\xa9=1@1986621044",   // UTF-8 stays UTF-8
    };
    for (const std::string& text : texts) {
        // Both layouts of the JSON, on one line and indented, must lead to the same map text.
        for (const bool compact : {true, false}) {
            const std::string json = rivo_tool::decodeJson(*mapOf(text), compact);
            EXPECT_EQ(rivo_tool::encodeJson(json), text + "\n") << json;
        }
    }
}

TEST(ToolEncodeBytes, DecodeWritesTheFormOnlyWhereUtf8Breaks) {
    // One bad byte moves the whole string into the bytes form, including the valid character
    // before it: "w6n/" is the three bytes c3 a9 ff. The string under t is valid and stays plain.
    EXPECT_EQ(rivo_tool::decodeJson(*mapOf("s=\xc3\xa9\xff@1987277938;t=ok@1987277938"), true),
              "{\"s\":{\"type\":\"string\",\"value\":{\"base64\":\"w6n/\"}},"
              "\"t\":{\"type\":\"string\",\"value\":\"ok\"}}\n");
    // The member name of a key that is not UTF-8 is a label, made unique
    // beside the UTF-8 key it would be equal to; "key" holds the bytes.
    EXPECT_EQ(rivo_tool::decodeJson(*mapOf("k\\xff=1@1986621044;k\xff=2@1986621044"), true),
              "{\"k\\\\xff\":{\"type\":\"int32\",\"value\":1},"
              "\"k\\\\xff#2\":{\"type\":\"int32\",\"value\":2,\"key\":{\"base64\":\"a/8=\"}}}\n");
    // In an array the choice is made per element: x stays a string and only the element ff becomes
    // an object.
    EXPECT_EQ(rivo_tool::decodeJson(*mapOf("a=[x,\xff]@1634956402"), false),
              "{\n  \"a\": {\n    \"type\": \"string[]\",\n    \"value\": [\n      \"x\",\n"
              "      {\n        \"base64\": \"/w==\"\n      }\n    ]\n  }\n}\n");
}

// A prefix beside a map, as a JSON line carries it, comes back byte for byte.
TEST(ToolEncodeBytes, APrefixComesBackByteForByte) {
    // In turn a plain prefix, one with a byte that is not UTF-8, one made of characters JSON has
    // to escape, and an empty one.
    for (const std::string prefix : {"I CamSvc: params: ", "I Cam\xff: ", "\"\\\t", ""}) {
        // compactJsonText gives either a quoted string or a base64 object, so it goes into the
        // line without quotes around it. The empty map adds no text, which leaves the prefix and
        // the newline as the whole output.
        const std::string line =
            "{\"line\":1,\"prefix\":" + rivo_tool::compactJsonText(prefix) + ",\"map\":{}}";
        EXPECT_EQ(rivo_tool::encodeLine(line), prefix + "\n") << line;
    }
    EXPECT_EQ(rivo_tool::compactJsonText("a\xff"), "{\"base64\":\"Yf8=\"}");
}

TEST(ToolEncodeBytes, EncodeReadsTheFormWhereverATypedStringStands) {
    // "b2s=" is "ok" and "YWI=" is "ab". "Yf9=" has the right length but leaves a bit set that
    // belongs to no byte. "PQ==" and "QA==" decode to '=' and '@', which shows that the map's
    // rules apply to the decoded bytes, and that the message names the decoded key instead of the
    // member name x.
    const struct {
        const char* json;
        const char* text;  // null: refused with `message`
        const char* message;
    } cases[] = {
        {R"({"s":{"type":"string","value":{"base64":"b2s="}}})", "s=ok@1987277938", ""},
        {R"({"x":{"type":"int32","value":1,"key":{"base64":"YWI="}}})", "ab=1@1986621044", ""},
        {R"({"x":{"type":"int32","value":1,"key":"ab"}})", "ab=1@1986621044", ""},
        {R"({"a":{"type":"string[]","value":["x",{"base64":""}]}})", "a=[x,]@1634956402", ""},
        {R"({"s":{"type":"string","value":{"base64":"Yf5"}}})", nullptr,
         "key s: \"Yf5\" is no base64 text (RFC 4648, with its padding)"},
        {R"({"s":{"type":"string","value":{"base64":"Y==="}}})", nullptr,
         "key s: \"Y===\" is no base64 text (RFC 4648, with its padding)"},
        {R"({"s":{"type":"string","value":{"base64":"Yf9="}}})", nullptr,  // bits left over
         "key s: \"Yf9=\" is no base64 text (RFC 4648, with its padding)"},
        {R"({"s":{"type":"string","value":{"base64":"PQ=="}}})", nullptr,
         "key s: the string holds '=', which the map refuses in string values (= ;)"},
        {R"({"x":{"type":"int32","value":1,"key":{"base64":"QA=="}}})", nullptr,
         "key @: the key holds '@', which the map refuses in keys (= ; @)"},
        {R"({"x":{"type":"int32","key":"y"}})", nullptr,
         "key x: a typed entry needs \"value\" beside \"type\": {\"type\": \"int32\", \"value\": "
         "...}"},
        {R"({"x":{"type":"int32","value":1,"key":1}})", nullptr,
         "key x: 1 is no string, which \"key\" needs"},
        {R"({"s":{"type":"string","value":{"base64":"b2s=","more":1}}})", nullptr,
         "key s: {\"base64\":\"b2s=\",\"more\":1} is no string, which string needs"},
        // Plain JSON has no bytes form: an object outside an array is no value.
        {R"({"s":{"base64":"b2s="}})", nullptr,
         "key s: an object is a map only as an element of an array (map[]), or a typed entry "
         "{\"type\": ..., \"value\": ...}"},
    };
    for (const auto& c : cases) {
        // A null text marks a refusal; the message of an accepted case is "" and is not looked at.
        if (c.text != nullptr) {
            EXPECT_EQ(rivo_tool::encodeJson(c.json), std::string(c.text) + "\n") << c.json;
        } else {
            EXPECT_EQ(encodeError(c.json), c.message) << c.json;
        }
    }
}

// ---- Numbers and reasons ---------------------------------------------------

TEST(ToolEncodeNumbers, IntegersBeyond64BitsAndFloatsBeyondTheRangeAreRefused) {
    // 18446744073709551616 is 2 to the 64th, one more than uint64 holds. In an untyped array the
    // other elements decide which range the message names: beside 1 it is uint64, beside -1 it is
    // int64. An accepted 18446744073709551615 is written as -1, the same 64 bits read as signed.
    // For floats only values too large are refused; 1e-50 is too small and becomes 0.
    expectResults(
        encodeJsonText,
        {
            {R"({"a":18446744073709551615})",
             "key a: 18446744073709551615 is above the int64 range"},
            {R"({"a":18446744073709551616})",
             "key a: 18446744073709551616 is above the int64 range"},
            {R"({"a":-9223372036854775809})",
             "key a: -9223372036854775809 is below the int64 range"},
            {R"({"a":{"type":"int64","value":99999999999999999999}})",
             "key a: 99999999999999999999 is outside the int64 range"},
            {R"({"a":{"type":"uint64[]","value":[1,18446744073709551616]}})",
             "key a: 18446744073709551616 is outside the uint64 range"},
            {R"({"a":[1,18446744073709551616]})",
             "key a: 18446744073709551616 is outside the uint64 range"},
            {R"({"a":[-1,18446744073709551616]})",
             "key a: 18446744073709551616 is outside the int64 range"},
            {R"({"a":{"type":"int32","value":1.5}})",
             "key a: 1.5 is no integer, which int32 needs"},
            {R"({"k":1e39})", "key k: 1e39 is outside the float range"},
            {R"({"k":-3.5e38})", "key k: -3.5e38 is outside the float range"},
            {R"({"k":{"type":"float","value":1e39}})", "key k: 1e39 is outside the float range"},
            // Exact at the limits, and floats from their own digits.
            {R"({"a":-9223372036854775808,"b":9223372036854775807,"c":[18446744073709551615]})",
             "a=-9223372036854775808@1986817639;b=9223372036854775807@1986817639;c=[-1]@"
             "1635085422"},
            {R"({"f":{"type":"float","value":18446744073709551616},"g":1e-50,"h":-0.0})",
             "f=1.84467e+19@1986423924;g=0@1986423924;h=-0@1986423924"},
            {R"({"f":3.4028235e38,"g":1.4e-45})",
             "f=3.40282e+38@1986423924;g=1.4013e-45@1986423924"},
        });
}

TEST(ToolEncodeJson, InfersTypesOfPlainJson) {
    // An integer takes int32 if it fits and int64 otherwise, so 5000000000 gets the wider type,
    // and in an array one wide element widens all of them. A number written with a point or an
    // exponent is a float even when whole: 2.0 comes out as w=2 with the float code. The expected
    // texts are in key order, not in the order of the JSON, which is why fps stands before name.
    expectResults(
        encodeJsonText,
        {
            {R"({"name": "cam0", "fps": 30})", "fps=30@1986621044;name=cam0@1987277938"},
            {R"({"big": 5000000000, "neg": -3000000000})",
             "big=5000000000@1986817639;neg=-3000000000@1986817639"},
            {R"({"r": 1.5, "t": true, "z": 1e-3, "w": 2.0})",
             "r=1.5@1986423924;t=true@1986161774;w=2@1986423924;z=0.001@1986423924"},
            {R"({"a": [1, 2], "b": [1, 5000000000], "c": [1, 18446744073709551615], "d": ["x", "y"]})",
             "a=[1,2]@1634299508;b=[1,5000000000]@1634496103;c=[1,-1]@1635085422;d=[x,y]@"
             "1634956402"},
            {R"({"streams": [{"id": 1}, {"id": 2, "size": "640x480"}]})",
             "streams=[id=1@1986621044\\id=2@1986621044;size=640x480@1987277938]@1634689642"},
            {R"({"n": {"type": "int64", "value": "7"}, "p": {"type": "float", "value": 2},
             "q": {"type": "float", "value": "-nan"}, "e": {"type": "string[]", "value": []}})",
             "e=[]@1634956402;n=7@1986817639;p=2@1986423924;q=-nan@1986423924"},
            // Not typed: an object.
            {R"({"k": {"type": "int32", "value": 1, "x": 0}})",
             "key k: an object is a map only as an element of an array (map[]), or a typed entry "
             "{\"type\": ..., \"value\": ...}"},
            {"{}", ""},
        });
}

TEST(ToolEncodeJson, RefusesWhatTheMapRefusesNamingTheKey) {
    // A nested entry is named by its path, with array positions counted from 0: the bad entry of
    // the second map is m[1].bad. Keys refuse '@' as well as '=' and ';', while string values
    // refuse only the latter two, so the two messages list different characters.
    expectResults(
        encodeJsonText,
        {
            {R"({"a=b": 1})", "key a=b: the key holds '=', which the map refuses in keys (= ; @)"},
            {R"({"a;b": 1})", "key a;b: the key holds ';', which the map refuses in keys (= ; @)"},
            {R"({"a@b": 1})", "key a@b: the key holds '@', which the map refuses in keys (= ; @)"},
            {R"({"s": "x=y"})",
             "key s: the string holds '=', which the map refuses in string values (= ;)"},
            {R"({"m": [{"ok": 1}, {"bad": "a;b"}]})",
             "key m[1].bad: the string holds ';', which the map refuses in string values (= ;)"},
            {R"({"m": [{"ok": 1}, {"b@d": 1}]})",
             "key m[1].b@d: the key holds '@', which the map refuses in keys (= ; @)"},
            {R"({"k": "a\u0000b"})", "key k: the string holds a zero byte, which ends a map text"},
            {R"({"k": []})",
             "key k: the type of an empty array cannot be inferred; write it as "
             "{\"type\": \"int32[]\", \"value\": []} or the like"},
            {R"({"k": null})", "key k: null has no map type"},
            {R"({"k": [1, "a"]})",
             "key k: an array's elements must be all integers (in the int64 or the uint64 range), "
             "all strings or all objects"},
            {R"({"k": {"type": "int32", "value": 2147483648}})",
             "key k: 2147483648 is outside the int32 range"},
            {R"({"k": {"type": "uint64[]", "value": [1, -1]}})",
             "key k: -1 is outside the uint64 range"},
            {R"({"k": {"type": "int64", "value": "12x"}})", "key k: \"12x\" is no decimal integer"},
            {R"({"k": {"type": "nope", "value": 1}})", "key k: unknown type name \"nope\""},
            {R"({"a": {"type": "int32"}})",
             "key a: a typed entry needs \"value\" beside \"type\": {\"type\": \"int32\", "
             "\"value\": "
             "...}"},
            {R"({"k": 1e39})", "key k: 1e39 is outside the float range"},
            {R"({"k": {"type": "float", "value": "1e39"}})",
             "key k: \"1e39\" is outside the float range"},
            {R"({"k": 18446744073709551615})",
             "key k: 18446744073709551615 is above the int64 range"},
            {"[1]", "the JSON must be an object, one member per entry"},
            {R"({"a": )",
             "invalid JSON: parse error at line 1, column 7: syntax error while parsing value - "
             "unexpected end of input; expected '[', '{', or a literal"},
        });
}

// A map that would not read back the same is refused with the reason; what
// does read back the same is written as before, floats with the six
// significant digits of the text.
TEST(ToolEncodeReasons, MapsThatWouldNotReadBackTheSameSayWhy) {
    // In the first case the text has a '\\' between the maps of sub and another between the maps
    // of streams. The reader cuts the outer array at both, giving the pieces id=1 with x, then
    // y=2, then id=2: three maps where two were written. In the last case n holds a single map, so
    // there is no inner '\\' and the text is written.
    expectResults(
        encodeJsonText,
        {
            {R"({"streams":[{"id":1,"sub":[{"x":1},{"y":2}]},{"id":2}]})",
             "key streams: the map array of 2 maps would read back as 3 maps because of key "
             "streams[0].sub: a map array of 2 maps is written with '\\' between its maps, and "
             "inside "
             "a map of a map array the reader cuts at every '\\'; nothing written"},
            // A key or string holding '\\' inside a map of a map array: the map
            // refuses the array.
            {R"({"l":[{"s":"a\\b"},{"t":1}]})",
             "the map refused an entry: FlattenableMap: Map 0 of map array \"l\" would not read "
             "back "
             "(a key or string in it holds \\), nothing stored"},
            {R"({"l":[{"m":[{"k\\":1}]},{"t":1}]})",
             "the map refused an entry: FlattenableMap: Map 0 of map array \"m\" would not read "
             "back "
             "(a key or string in it holds \\), nothing stored"},
            {R"({"m":[{"s":"a\\b"}]})",
             "the map refused an entry: FlattenableMap: Map 0 of map array \"m\" would not read "
             "back "
             "(a key or string in it holds \\), nothing stored"},
            {R"({"s":"[x","t":"]"})",
             "key s: the string value would read back as \"[x@1987277938;t=]\": a value beginning "
             "with '[' runs to the ']' that matches it, here in a later entry, and swallows the "
             "entries up to it; nothing written"},
            {R"({"a":["[x"],"b":"]"})",
             "key a: the string[] value would read back as string: a value beginning with '[' runs "
             "to the ']' that matches it, here in a later entry, and swallows the entries up to "
             "it; "
             "nothing written"},
            {R"({"s":"[x"})", "s=[x@1987277938"},
            {R"({"f":3.14159265,"g":1234567.0})", "f=3.14159@1986423924;g=1.23457e+06@1986423924"},
            {R"({"m":[{"n":[{"x":1}]},{"y":2}]})",
             "m=[n=[x=1@1986621044]@1634689642\\y=2@1986621044]@1634689642"},
        });
}

// The rule encode's reasons come from: which shapes of one value its text
// does not carry back, at the top level and inside a map of a map array.
TEST(ToolEncodeReasons, TheRoundTripRuleNamesEachShapeOfAValue) {
    namespace maptext = android::maptext;
    using android::List;
    using android::TypedValue;
    // Builds the string[] value by way of a map, so the rule is tried on the kind of value a map
    // really holds.
    const auto strings = [](std::initializer_list<const char*> elements) {
        List<String8> list;
        for (const char* e : elements) list.push_back(String8(e));
        const sp<FlattenableMap> map = new FlattenableMap;
        map->set("k", list);
        // The sp holds a reference of its own, so the value outlives the local map.
        return sp<TypedValue>(map->get("k"));
    };
    // Makes count maps from the same entry text; an empty entry text gives maps without entries,
    // which one of the cases needs.
    const auto maps = [](size_t count, const char* entry) {
        List<sp<FlattenableMap>> list;
        for (size_t i = 0; i < count; ++i) list.push_back(mapOf(entry));
        const sp<FlattenableMap> map = new FlattenableMap;
        map->set("k", list);
        return sp<TypedValue>(map->get("k"));
    };
    // atTop and inElement are sets of loss flags, 0 meaning the value comes back unchanged. They
    // differ where a '\\' is involved: at the top level it is an ordinary character, but inside a
    // map of a map array the reader cuts there. An unclosed '[' or a comma in an element counts in
    // both places.
    const struct {
        const char* what;
        sp<TypedValue> value;
        unsigned atTop;
        unsigned inElement;
        size_t commaElement;
    } cases[] = {
        {"int32", mapOf("k=1@1986621044")->get("k"), 0, 0, 0},
        {"string [x", mapOf("k=[x@1987277938")->get("k"), maptext::kUnclosedBracket,
         maptext::kUnclosedBracket, 0},
        {"string [x]", mapOf("k=[x]@1987277938")->get("k"), 0, 0, 0},
        {"string a\\b", mapOf("k=a\\b@1987277938")->get("k"), 0, maptext::kBackslashInString, 0},
        {"string[] x a,b", strings({"x", "a,b"}), maptext::kCommaInStringElement,
         maptext::kCommaInStringElement, 1},
        {"string[] of one empty string", strings({""}), maptext::kOneEmptyElement,
         maptext::kOneEmptyElement, 0},
        {"string[] a\\", strings({"a\\"}), 0, maptext::kBackslashInStringElement, 0},
        {"string[] a[", strings({"a["}), maptext::kUnclosedBracket, maptext::kUnclosedBracket, 0},
        {"map[] of one empty map", maps(1, ""), maptext::kOneEmptyElement,
         maptext::kOneEmptyElement, 0},
        {"map[] of two maps", maps(2, "x=1@1986621044"), 0, maptext::kMapArrayInElement, 0},
    };
    for (const auto& c : cases) {
        // The value is dereferenced right below, so a missing one has to end the test here.
        ASSERT_NE(c.value, nullptr) << c.what;
        // The second argument says whether the value stands in a map of a map array; the same
        // value is asked about in both places.
        const maptext::ValueLosses top = maptext::lossesOf(*c.value, false);
        const maptext::ValueLosses inside = maptext::lossesOf(*c.value, true);
        EXPECT_EQ(top.losses, c.atTop) << c.what;
        EXPECT_EQ(inside.losses, c.inElement) << c.what;
        // commaElement has a meaning only together with its flag, so it is compared only then. For
        // the elements "x" and "a,b" it is 1, the position of the first one that holds a comma.
        if (top.has(maptext::kCommaInStringElement)) {
            EXPECT_EQ(top.commaElement, c.commaElement) << c.what;
        }
    }
    // For keys too the '\\' matters only inside a map of a map array. Brackets that balance, as in
    // "a[]", lose nothing there.
    EXPECT_TRUE(maptext::keyLoses(String8("a\\"), true));
    EXPECT_FALSE(maptext::keyLoses(String8("a\\"), false));
    EXPECT_FALSE(maptext::keyLoses(String8("a[]"), true));
}

TEST(ToolEncodeReasons, ArraysThatWouldReadBackWithOtherElementsSayWhy) {
    // The text keeps no count of elements, only commas between them. The single string ",," is
    // therefore written as [,,] and would read back as three empty strings, while one empty string
    // leaves [] and reads back as none.
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"k":["x","a,b"]})",
         "key k: the string[] value of 2 elements would read back as 3 elements: element 1 "
         "\"a,b\" holds ',', which the text writes between elements; nothing written"},
        {R"({"m":[{"k":{"type":"string[]","value":[",,"]}}]})",
         "key m[0].k: the string[] value of 1 element would read back as 3 elements: element 0 "
         "\",,\" holds ',', which the text writes between elements; nothing written"},
        {R"({"k":[""]})",
         "key k: the string[] value of 1 element would read back as 0 elements: an array of one "
         "empty string is written as [], which reads back without elements; nothing written"},
        {R"({"k":[{}]})",
         "key k: the map array of 1 map would read back as 0 maps: a map array of one map "
         "without entries is written as [], which reads back without maps; nothing written"},
    };
    for (const auto& c : cases) EXPECT_EQ(encodeError(c.json), c.message) << c.json;
    // Two empty strings, or an empty string beside others, read back as written.
    EXPECT_EQ(rivo_tool::encodeJson(R"({"k":["",""],"l":["","x"]})"),
              "k=[,]@1634956402;l=[,x]@1634956402\n");
}

// ---- The parser ------------------------------------------------------------

TEST(ToolEncodeParser, RefusesWhatIsNoJsonWithoutCrashing) {
    // The texts are std::string so that one can hold a zero byte: its length 9 covers the 7 bytes
    // of the object, the zero and the x. The zero is thus at byte 7, counted from 0, whereas the
    // parser's own columns count from 1. The 200000 nested brackets are valid JSON, and must end
    // in the ordinary message about the object and not in an exhausted stack.
    const struct {
        std::string json;
        const char* message;
    } cases[] = {
        {R"({"a": )",
         "invalid JSON: parse error at line 1, column 7: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {std::string("{\"a\":1}\0x", 9), "invalid JSON: a zero byte at byte 7 after the value"},
        {"{\"a\":1} {}",
         "invalid JSON: parse error at line 1, column 9: syntax error while parsing value - "
         "unexpected '{'; expected end of input"},
        {R"({"a":"\udc00"})",
         "invalid JSON: parse error at line 1, column 12: syntax error while parsing value - "
         "invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: "
         "'\"\\udc00'"},
        {"{\"a\":\"\xff\"}",
         "invalid JSON: parse error at line 1, column 7: syntax error while parsing value - "
         "invalid string: ill-formed UTF-8 byte; last read: '\"\xff'"},
        {std::string(200000, '[') + std::string(200000, ']'),
         "the JSON must be an object, one member per entry"},
        {"[1]", "the JSON must be an object, one member per entry"},
    };
    for (const auto& c : cases) {
        // Cut to 40 bytes, because the nested brackets would otherwise fill the output on a
        // failure.
        EXPECT_EQ(encodeError(c.json), c.message) << c.json.substr(0, 40);
    }
}

// ---- Chunks against the whole map ------------------------------------------

// A JSON object of `count` int32 members k00000 ... in key order, with the
// members `extra` (text of members, with their leading comma) after them.
std::string manyMembers(int count, const std::string& extra = "") {
    // Writes the JSON by hand, without the encoder's own JSON library, so that only the encoder is
    // under test.
    std::string json = "{";
    char member[64];
    for (int i = 0; i < count; ++i) {
        // The zero padding makes the order of the keys as strings the same as that of their
        // numbers, up to five digits; without it k10 would sort before k2. The comma goes before
        // each member but the first.
        std::snprintf(member, sizeof member, "%s\"k%05d\":%d", i ? "," : "", i, i);
        json += member;
    }
    return json + extra + "}";
}

// The map text that belongs to manyMembers(count), put together without a map, so that it is
// independent of what the chunks produce. Both must keep the same key format and values.
std::string manyEntries(int count) {
    std::string text;
    char entry[64];
    for (int i = 0; i < count; ++i) {
        // The longest entry for 40000 members, ";k39999=39999@1986621044", has 24 characters and
        // fits the buffer well.
        std::snprintf(entry, sizeof entry, "%sk%05d=%d@1986621044", i ? ";" : "", i, i);
        text += entry;
    }
    return text;
}

TEST(ToolEncodeChunks, ManyEntriesInAnyOrderGiveTheTextOfTheWholeMap) {
    const int count = 40000;  // a few chunks
    // Members already in key order: the chunks joined together must give one text, with a single
    // ';' at each seam.
    EXPECT_EQ(rivo_tool::encodeJson(manyMembers(count)), manyEntries(count) + "\n");
    // Members out of order, and a member repeated (the last counts).
    std::string json = manyMembers(count, ",\"a\":1,\"k00007\":7");
    // The member a comes last in the JSON but first in the text, so the order has to hold across
    // chunks and not just inside one. The repeated k00007 has the value it had before, so the
    // expected text changes only by the a in front, and a k00007 written twice would show.
    EXPECT_EQ(rivo_tool::encodeJson(json), "a=1@1986621044;" + manyEntries(count) + "\n");
}

// What the map itself refuses (a map of a map array whose brackets do not
// balance) is named by the map's log line, in a chunk as in a small map.
TEST(ToolEncodeChunks, AnEntryTheMapRefusesIsNamedByItsLogLine) {
    // One text for both encodes below: the message must not depend on whether the map is small or
    // spread over chunks.
    const std::string refused =
        "the map refused an entry: FlattenableMap: Map 0 of map array \"m\" would not read back "
        "(its brackets do not balance), nothing stored";
    // At the top level a string "[x" with no ']' after it is accepted, as the reasons test shows;
    // inside a map of a map array the map itself refuses it.
    EXPECT_EQ(encodeError(R"({"m":[{"k":"[x"}]})"), refused);
    const std::string many = manyMembers(40000);
    // Takes the closing brace off, and the appended text brings the extra member and a new brace.
    EXPECT_EQ(encodeError(many.substr(0, many.size() - 1) + R"(,"m":[{"k":"[x"}]})"), refused);
}

// A '[' that no entry of its chunk closes, closed by a ']' in a later chunk,
// is found by the walk over the whole text, and named as the whole map names it.
TEST(ToolEncodeChunks, ABracketClosedInALaterChunkIsRefusedAsTheWholeMapRefusesIt) {
    // substr(1) drops the opening brace of the many members, so that they follow a in the same
    // object.
    const std::string json = "{\"a\":\"[x\"," + manyMembers(40000).substr(1);
    // a sorts before all k keys and z after them, which puts the '[' and its ']' into different
    // chunks; a check that looks at one chunk at a time sees neither problem.
    const std::string withClose = json.substr(0, json.size() - 1) + ",\"z\":\"]\"}";
    const std::string message = encodeError(withClose);
    // Only the beginning and the end of the message are compared, as between them it quotes the
    // value that runs on over the following entries.
    EXPECT_EQ(message.find("key a: the string value would read back as \"[x@1987277938;k00000="),
              0u)
        << message;
    EXPECT_NE(message.find("swallows the entries up to it; nothing written"), std::string::npos);
    // Without the ']', "[x" reads back as written.
    EXPECT_EQ(rivo_tool::encodeJson(json).substr(0, 20), "a=[x@1987277938;k000");
}

// ---- JSON lines ------------------------------------------------------------

TEST(ToolEncodeLines, ALineIsAMapOrAMapWithItsPrefix) {
    // An object counts as a wrapper only if its "map" is an object that is no typed entry, and
    // beside it stand only "line" and "prefix". So {"type":"int32","value":5} under "map" is an
    // entry with the key map, and the extra member "other" turns the whole line into a plain map,
    // in which an object is no value. The newlines refused here come from the JSON escape \n, and
    // the expected outputs keep their final newline because encodeLine is called directly.
    expectResults(
        rivo_tool::encodeLine,
        {
            {R"({"a":1})", "a=1@1986621044\n"},
            {R"({"line":3,"prefix":"I Cam: params: ","map":{"a":{"type":"int32","value":1}}})",
             "I Cam: params: a=1@1986621044\n"},
            {R"({"map":{"a":1},"line":9})", "a=1@1986621044\n"},
            {R"({"prefix":{"base64":"/yA="},"map":{}})", "\xff \n"},
            // A map that has a key "map" is no wrapper.
            {R"({"map":{"type":"int32","value":5}})", "map=5@1986621044\n"},
            {R"({"map":{"a":1},"other":1})",
             "key map: an object is a map only as an element of an array (map[]), or a typed entry "
             "{\"type\": ..., \"value\": ...}"},
            {R"({"prefix":1,"map":{}})",
             "1 is no string, which \"prefix\" needs (or {\"base64\": ...})"},
            {R"({"line":"3","map":{}})", "\"3\" is no number, which \"line\" needs"},
            {R"({"prefix":"a\nb","map":{}})",
             "the prefix holds a newline, which would split the line"},
            {R"({"map":{"s":"a\nb"}})",
             "the map text holds a newline (in a key or string), which would split the line"},
            {"[]", "the JSON must be an object, one member per entry"},
        });
}

// A FILE* over `text` (fmemopen keeps no copy: `text` must outlive it).
FILE* fileOf(std::string& text) { return fmemopen(text.data(), text.size(), "r"); }

std::string contentOf(FILE* file) {
    std::string text;
    // After writing, the position is at the end, and C asks for a repositioning call between
    // writing to a stream and reading from it.
    std::rewind(file);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    return text;
}

TEST(ToolEncodeLines, ABadLineIsReportedByItsNumberAndTheOthersWritten) {
    // Blank lines, including one of spaces, a tab and a carriage return, give no output and no
    // error but are counted, so the bad lines are 3 and 5. The "line":7 of the third does not show
    // up in its message, since that JSON cannot be parsed. The column 22 is counted within the
    // line, just behind its 21 characters.
    std::string input =
        "{\"line\":1,\"map\":{\"a\":1}}\n"
        "\n"
        "{\"line\":7,\"map\":{\"a\":\n"  // cut short
        "  \t\r\n"
        "{\"b\":18446744073709551616}\r\n"
        "{\"line\":9,\"prefix\":\"P \",\"map\":{\"c\":true}}";  // no newline at the end
    FILE* in = fileOf(input);
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    // A null stream would crash the calls below, so the test stops here instead.
    ASSERT_TRUE(in && out && err);
    // The return value is the number of refused lines; skipped blank lines are not among them.
    EXPECT_EQ(rivo_tool::encodeLines(in, out, err), 2u);
    // The good lines before and after the bad ones are written all the same, and the last one
    // needs no newline of its own.
    EXPECT_EQ(contentOf(out), "a=1@1986621044\nP c=true@1986161774\n");
    EXPECT_EQ(contentOf(err),
              "rivo-utils encode: line 3: invalid JSON: parse error at line 1, column 22: syntax "
              "error while parsing value - unexpected end of input; expected '[', '{', or a "
              "literal\n"
              "rivo-utils encode: line 5: key b: 18446744073709551616 is above the int64 range\n");
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);

    // This line parses but is refused by the encoder, so its "line" member is known and the
    // message gives both numbers: 1 for its place in the input and 7 for the place in the log.
    std::string withLogLine = "{\"line\":7,\"map\":{\"a\":[\"\"]}}\n";
    in = fileOf(withLogLine);
    out = std::tmpfile();
    err = std::tmpfile();
    EXPECT_EQ(rivo_tool::encodeLines(in, out, err), 1u);
    EXPECT_EQ(contentOf(err).find("rivo-utils encode: line 1 (log line 7): key a: the string[] "),
              0u);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
}

// ---- encode --lines as a process ------------------------------------------

// The tool run with `args`, its standard input and output as pipes.
class Tool {
public:
    explicit Tool(const std::vector<std::string>& args) {
        // Element 0 of each pair is the end to read from and element 1 the end to write to: in
        // leads to the tool, out comes back from it.
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            ADD_FAILURE() << "pipe failed";
            // The fields still have their initial values at this point, so the destructor finds
            // nothing to close or wait for.
            return;
        }
        // The argument list is complete before the fork, so the child has nothing to allocate and
        // goes straight to execv. The pointers reach into args, which lives until the constructor
        // returns; the const_casts only satisfy the signature of execv.
        std::vector<char*> argv{const_cast<char*>(RIVO_UTILS_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        mPid = fork();
        if (mPid == 0) {
            // From here on in the child: the pipe ends take the place of its standard input and
            // output, and both survive the execv.
            dup2(in[0], 0);
            dup2(out[1], 1);
            // The child must give up its copy of the writing end of its own input. A pipe reports
            // its end only when no writer is left, so with this copy open the tool would wait
            // forever for more input.
            close(in[1]);
            close(out[0]);
            execv(argv[0], argv.data());
            // Reached only if execv failed. _exit leaves without running the exit handlers or
            // flushing the stdio buffers copied from the test program, which would otherwise print
            // its output a second time. 127 is what a shell gives for a command it cannot run.
            _exit(127);
        }
        close(in[0]);
        // The same rule from the other side: while the parent holds the writing end of the output,
        // readLine would never see its end.
        close(out[1]);
        mIn = in[1];
        mOut = fdopen(out[0], "r");
    }
    ~Tool() {
        // The order matters. The closed input lets the tool run to its end, and the closed output
        // makes a tool that is still writing fail instead of blocking on a full pipe; only then is
        // it sure that waiting comes back.
        closeInput();
        if (mOut != nullptr) std::fclose(mOut);
        // A test that has already called wait left mPid at -1, and the process is not waited for
        // twice.
        if (mPid > 0) wait();
    }

    void write(const std::string& text) {
        // The :: picks the system call over this method. The ASSERT needs a function returning
        // void and leaves only this method, so the calling test goes on after a failure.
        ASSERT_EQ(::write(mIn, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeInput() {
        // Setting mIn to -1 makes a second call harmless: tests close the input themselves and the
        // destructor does it again, when the number might already belong to another open file.
        if (mIn >= 0) close(mIn);
        mIn = -1;
    }
    // The next line of the output, with its newline; "" at its end.
    std::string readLine() {
        std::string line;
        int c;
        // fgetc blocks until the tool writes something or ends. An empty line comes back as a
        // newline, so "" can only mean the end of the output; a last line without a newline is
        // returned as it is.
        while ((c = std::fgetc(mOut)) != EOF) {
            line += static_cast<char>(c);
            if (c == '\n') break;
        }
        return line;
    }
    // Waits for the end; the exit status.
    int wait() {
        int status = 0;
        waitpid(mPid, &status, 0);
        // Marks the process as collected, which the destructor relies on.
        mPid = -1;
        // A tool killed by a signal gets 128 plus the signal's number, as in a shell: 9 gives 137.
        // That keeps a crash apart from the exit statuses 0 and 1 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    // -1 stands for no process, either because none was started or because it has been waited for.
    pid_t mPid = -1;
    // -1 once the input is closed.
    int mIn = -1;
    FILE* mOut = nullptr;
};

TEST(ToolEncodeProcess, EachLineIsWrittenBeforeTheNextIsRead) {
    // If the tool ended early, writing to its pipe would raise SIGPIPE and kill the whole test
    // program. Ignored, the write fails and the ASSERT in Tool::write reports it. The setting
    // stays in force for the tests that run after this one.
    signal(SIGPIPE, SIG_IGN);
    Tool tool({"encode", "--lines"});
    tool.write("{\"a\":1}\n");
    // If the tool kept its output back until the end of the input, this call would hang rather
    // than fail.
    EXPECT_EQ(tool.readLine(), "a=1@1986621044\n");  // the input is still open
    tool.write("{\"b\":2}\n");
    EXPECT_EQ(tool.readLine(), "b=2@1986621044\n");
    tool.closeInput();
    // With the input closed nothing more may come: "" is the end of the output.
    EXPECT_EQ(tool.readLine(), "");
    EXPECT_EQ(tool.wait(), 0);
}

TEST(ToolEncodeProcess, ExitStatusSaysWhetherAnyLineWasBad) {
    // An array and not a pointer to a literal, as mkstemp writes the real name over the X's.
    char path[] = "/tmp/rivo-encode-lines-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The middle line is cut short, so a run over this file has to write the lines around it and
    // still end with status 1.
    const std::string lines = "{\"a\":1}\n{\"a\":\n{\"b\":2}\n";
    ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    close(fd);
    // The input comes from the standard input, from a file, from the standard input named as "-",
    // or from an argument with a newline in it. The cases that read elsewhere have an empty input.
    // A file that does not exist gives status 1 too, but no output.
    const struct {
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string out;
    } cases[] = {
        {{"encode", "--lines"}, "{\"a\":1}\n\n{\"b\":2}\n", 0, "a=1@1986621044\nb=2@1986621044\n"},
        {{"encode", "--lines", "-f", path}, "", 1, "a=1@1986621044\nb=2@1986621044\n"},
        {{"encode", "--lines", "-f", "-"}, "{\"a\":1}\n", 0, "a=1@1986621044\n"},
        {{"encode", "--lines", "{\"a\":1}\n{\"b\":2}"}, "", 0, "a=1@1986621044\nb=2@1986621044\n"},
        {{"encode", "--lines", "-f", "/nonexistent/rivo"}, "", 1, ""},
    };
    for (const auto& c : cases) {
        Tool tool(c.args);
        // The whole input is written before any output is read. That works as long as both are
        // small enough for the pipes' buffers; a large case would need to alternate.
        tool.write(c.input);
        tool.closeInput();
        // Reads to the end of the output before waiting, so the tool cannot be stuck on a full
        // pipe while the test waits for it.
        std::string out, line;
        while (!(line = tool.readLine()).empty()) out += line;
        // The last argument is what tells the cases apart in a failure message.
        EXPECT_EQ(out, c.out) << c.args.back();
        EXPECT_EQ(tool.wait(), c.status) << c.args.back();
    }
    unlink(path);
}

// A log's lines through decode --lines --json --after, edited by jq, come
// back through encode --lines as the log's lines, edited; lines without a map
// text are skipped.
TEST(ToolEncodeProcess, LogLinesThroughJqComeBackEdited) {
    // A missing jq skips the test instead of failing it, since the tool itself does not need jq.
    if (std::system("jq --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "jq is not installed";
    const std::string prefix = "03-12 10:22:01.123  1234  1250 I CamSvc: params: ";
    // The name in the first text ends in a byte that is not UTF-8, so it passes through jq in its
    // base64 form and has to come back as the same byte.
    const std::string texts[] = {"fps=30@1986621044;name=cam\xff@1987277938",
                                 "fps=15@1986621044;s=[id=1@1986621044]@1634689642"};
    char path[] = "/tmp/rivo-encode-jq-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // This line has no "params: " and so no map text; it must leave no trace in the output, which
    // is why expected starts empty.
    std::string log = "03-12 10:22:01.120  1234  1250 D CamSvc: opening camera 0\n";
    std::string expected;
    for (const std::string& text : texts) {
        log += prefix + text + "\n";
        // Everything from the first ';' on is kept as it was and only the part before it is
        // replaced. For this fps has to be the first entry of each text, which it also is in key
        // order.
        expected += prefix + "fps=60@1986621044" + text.substr(text.find(';')) + "\n";
    }
    ASSERT_EQ(::write(fd, log.data(), log.size()), static_cast<ssize_t>(log.size()));
    close(fd);
    // The filter reaches the number through .map.fps.value, the typed form in which each entry is
    // an object with its type and value. The -c keeps each object on one line, which encode
    // --lines needs.
    const std::string command =
        std::string(RIVO_UTILS_BINARY) + " decode --lines --json --after 'params: ' -f " + path +
        " | jq -c '.map.fps.value = 60' | " + RIVO_UTILS_BINARY + " encode --lines";
    int status = 0;
    // A shell pipeline ends with the status of its last command, here encode; a failure of decode
    // or jq shows only in the output compared below.
    const std::string out = rivo_tool_test::runShell(command, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, expected);
    unlink(path);
}

}  // namespace
