// FlattenableMap::valueAtPath: the value unflatten() and then following the
// path gives, read without the map, on every text: the fuzz corpus, the
// shapes of docs/map-text.md, hostile texts over the heap budget and the
// nesting bound, and paths that lead nowhere.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <gtest/gtest.h>

#include "HostileShapes.h"
#include "NestedMaps.h"
#include "PathOracle.h"
#include "TestSupport.h"

namespace {

using android::FlattenableMap;
using android::sp;
using android::String8;
using android::TypedValue;
using rivo_test::s8;

// Looks every path of `paths` up in `text` both ways; expects the same.
void expectSameAsUnflatten(const String8& text, const std::vector<std::string>& paths,
                           const std::string& name) {
    for (const std::string& path : paths) {
        const sp<TypedValue> expected = rivo_oracle::valueByUnflatten(text, path);
        const sp<TypedValue> found = FlattenableMap::valueAtPath(text, path.c_str());
        ASSERT_EQ(found == nullptr, expected == nullptr) << name << " path " << path;
        if (found != nullptr) {
            EXPECT_TRUE(rivo_oracle::sameValue(*found, *expected))
                << name << " path " << path << ": " << rivo_test::str(found->flatten())
                << " != " << rivo_test::str(expected->flatten());
        }
    }
}

void expectSameAsUnflatten(const std::string& text, const std::string& name) {
    const rivo_test::LogCapture unflattensLines;
    const String8 t = s8(text);
    expectSameAsUnflatten(t, rivo_oracle::pathsInto(t, 2000), name);
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(KeyPathLookup, GivesWhatUnflattenGivesOnEveryTextOfTheFuzzCorpus) {
    std::istringstream files(RIVO_FUZZ_CORPUS_FILES);
    size_t texts = 0;
    for (std::string file; std::getline(files, file, '|');) {
        expectSameAsUnflatten(fileBytes(file), file);
        ++texts;
    }
    EXPECT_NE(texts, 0u);
}

// Every shape docs/map-text.md shows or names, a text of each.
TEST(KeyPathLookup, GivesWhatUnflattenGivesOnEveryShapeOfTheMapText) {
    const std::string big(100001, 'v');
    const std::string limit(100000, 'v');
    const struct {
        const char* name;
        std::string text;
    } shapes[] = {
        {"example",
         "fps=30@1986621044;name=cam0@1987277938;streams=[id=1@1986621044;size=1920x"
         "1080@1987277938\\id=2@1986621044;size=640x480@1987277938]@1634689642"},
        {"empty", ""},
        {"ten types",
         "a=42@1986621044;b=5000000000@1986817639;c=1.23457e+06@1986423924;"
         "d=true@1986161774;e=cam0@1987277938;f=[1,2,3]@1634299508;"
         "g=[5000000000,-1]@1634496103;h=[-1,7]@1635085422;i=[a,b]@1634956402;"
         "j=[k=1@1986621044\\k=2@1986621044]@1634689642"},
        {"empty arrays",
         "a=[]@1634299508;b=[]@1634496103;c=[]@1635085422;d=[]@1634956402;"
         "e=[]@1634689642"},
        {"zero byte ends the text",
         std::string("a=1@1986621044;b=2@1986621044\0;c=3@1986621044", 44)},
        {"no '='", "junk"},
        {"text after the last ';'", "a=1@1986621044;junk"},
        {"trailing ';'", "a=1@1986621044;"},
        {"empty stretch", "a=1@1986621044;;b=2@1986621044"},
        {"key holding ';'", "x;y=1@1986621044"},
        {"empty key", "=5@1986621044"},
        {"repeated keys", "b=2@1986621044;a=1@1986621044;b=3@1986621044"},
        {"repeated in a run", "a=1@1986621044;a=2@1986621044;a=3@1986621044"},
        {"reversed", "c=3@1986621044;b=2@1986621044;a=1@1986621044"},
        {"map array keeps ';'", "k=[a=1@1986621044;b=2@1986621044]@1634689642;z=0@1986621044"},
        {"search from ']'", "k=[a]b;c=1@1986621044"},
        {"'[' never closes", "n=1@1986621044;s=[x@1987277938;t=2@1986621044"},
        {"'[' closed by a later ']'", "s=[x@1987277938;t=]@1987277938;u=1@1986621044"},
        {"outside the format", "a=1.5;b=x@12;c=@1986621044"},
        {"code forms", "a=1@0x76696E74;b=2@ 1986621044;c=3@+1986621044;d=010@1986621044"},
        {"saturated", "a=99999999999@1986621044;b=-99999999999999999999@1986817639"},
        {"payloads no number", "a=abc@1986621044;c=yes@1986161774;d=[x]@1634299508"},
        {"short array payloads", "a=[@1634299508;b=@1634956402;c=x@1634689642"},
        {"string element holding ','", "k=[x,a,b]@1634956402"},
        {"one empty string", "e=[]@1634956402"},
        {"nested map array of two maps",
         "k=[a=1@1986621044\\b=[x=1@1986621044\\y=2@1986621044]@1634689642]@1634689642"},
        {"string with '@'", "s=a@b@1987277938"},
        {"key of 100000 bytes", limit + "=1@1986621044;b=2@1986621044"},
        {"key of 100001 bytes", "a=1@1986621044;" + big + "=1@1986621044"},
        {"last value over the limit", "a=1@1986621044;s=" + big + "@1987277938"},
        {"value over the limit before ';'",
         "a=1@1986621044;s=" + big + "@1987277938;z=1@1986621044"},
        {"element over the limit", "k=[a," + big + ",b]@1634956402;z=1@1986621044"},
        {"64 levels deep", rivo_test::nestedText(64)},
        {"65 levels deep", rivo_test::nestedText(65)},
        {"check's example", "n=1@1986621044;n=2@1986621044;s=[x@1987277938"},
        {"decode's example", "fps=30@1986621044;streams=[a=1@1986621044"},
        {"newline", "a=1@1986621044\nb=2@1986621044"},
    };
    for (const auto& shape : shapes) expectSameAsUnflatten(shape.text, shape.name);
}

// Every cut of a text, its entries shifted by each number of bytes up to a
// word: the '=' and ';' of its maps (the nested ones too) fall at every place
// of the words scanned, the last of them whole or not.
TEST(KeyPathLookup, GivesWhatUnflattenGivesWhereverTheEntriesFallInTheWords) {
    const rivo_test::LogCapture unflattensLines;
    const std::string entries =
        "a=1@1986621044;bb=[x,y]@1634956402;c=;=;d=[k=2@1986621044\\kk=[]@1634956402;m=3@"
        "1986621044]@1634689642;e=x";
    const std::vector<std::string> paths = {"a",      "bb",      "c",      "",  "d",
                                            "d[0].k", "d[1].kk", "d[1].m", "e", "x"};
    for (size_t shift = 0; shift <= 8; ++shift) {
        const std::string text = std::string(shift, 'p') + "=0@1986621044;" + entries;
        for (size_t length = 0; length <= text.size(); ++length) {
            expectSameAsUnflatten(
                s8(text.substr(0, length)), paths,
                "shift " + std::to_string(shift) + " length " + std::to_string(length));
        }
    }
}

// The same where the heap budget stops the read (the lookup then reads the
// whole map) and just short of it (the lookup scans), with an entry after
// the hostile value and one before it.
TEST(KeyPathLookup, GivesWhatUnflattenKeepsOfTextsOverTheHeapBudget) {
    const rivo_test::LogCapture unflattensLines;
    for (const bench::Shape& shape : bench::hostileShapes()) {
        for (const size_t bytes : {size_t{3000}, size_t{64} << 10, size_t{3} << 20}) {
            const String8 text = s8("a=1@1986621044;" + shape.make(bytes) + ";z=2@1986621044");
            expectSameAsUnflatten(text, {"a", "z", "k", "k[0]", "k[0].k", "n0", "0", "1"},
                                  std::string(shape.name) + " " + std::to_string(bytes));
        }
    }
}

// The path's syntax: quoted and bare keys, indexes, and what leads nowhere.
TEST(KeyPathLookup, ReadsPathsAsRivoUtilsGetNamesEntries) {
    const String8 text = s8(
        "a b=[c=1@1986621044]@1634689642;k[x=2@1986621044;k=[n.m=3@1986621044]@1634689642;"
        "q\"=4@1986621044;t\\\x01=5@1986621044;a[0].b=6@1986621044;a=[c=7@1986621044]@1634689642;"
        "m=[x=8@1986621044\\x=9@1986621044]@1634689642;e=[=10@1986621044]@1634689642;"
        "m[0]=11@1986621044");
    const struct {
        const char* path;
        int value;  // 0: no value
    } cases[] = {
        {"\"a b\"[0].c", 1},
        {"a b[0].c", 1},
        {"k[x", 2},
        {"k[0].n.m", 3},
        {"\"q\\\"\"", 4},
        {"q\"", 4},
        {"\"t\\\\\\x01\"", 5},
        {"\"t\\\\\\X01\"", 0},  // escapes are lower case
        {"a[0].c", 7},
        {"a[0].b", 6},  // "a"'s map holds no b: the bare key "a[0].b"
        {"m[1].x", 9},
        {"m[0].x", 8},
        {"m[01].x", 9},
        {"m[2].x", 0},
        {"m[1]", 0},   // a map, no value
        {"m[0]", 11},  // "m"'s map 0 is no value: the bare key "m[0]"
        {"m[1].", 0},  // no empty key in it
        {"e[0].", 10},
        {"m[].x", 0},
        {"m[1000000000].x", 0},  // ten digits
        {"m[1]x", 0},
        {"m[1.x", 0},
        {"\"m\"x1].x", 0},  // an index is written in brackets
        {"\"m", 0},
        {"", 0},
        {"z", 0},
    };
    const rivo_test::LogCapture unflattensLines;
    for (const auto& c : cases) {
        const sp<TypedValue> found = FlattenableMap::valueAtPath(text, c.path);
        if (c.value == 0) {
            EXPECT_EQ(found, nullptr) << c.path;
        } else {
            ASSERT_NE(found, nullptr) << c.path;
            EXPECT_EQ(found->mType, TypedValue::TYPE_INT32) << c.path;
            EXPECT_EQ(found->mValue.int32Value, c.value) << c.path;
        }
        EXPECT_TRUE(found == nullptr ? rivo_oracle::valueByUnflatten(text, c.path) == nullptr
                                     : rivo_oracle::sameValue(
                                           *found, *rivo_oracle::valueByUnflatten(text, c.path)))
            << c.path;
    }
}

// No log line, where unflatten() writes its lines (each kind of them) and
// where it runs over its budget.
TEST(KeyPathLookup, WritesNoLogLine) {
    const std::string big(100001, 'v');
    const std::string texts[] = {
        "a=1.5;b=[x," + big + "]@1634956402;c=1@1986621044",
        "a=1@1986621044;" + big + "=1@1986621044",
        rivo_test::nestedText(70),
        bench::hostileShapes()[0].make(size_t{3} << 20) + ";a=1.5",
    };
    for (const std::string& text : texts) {
        rivo_test::LogCapture log;
        for (const char* path : {"a", "b", "c", "k[0].k[0].k", "k"}) {
            FlattenableMap::valueAtPath(s8(text), path);
        }
        EXPECT_TRUE(log.lines().empty()) << log.lines().front();
    }
}

// The value is the text's own: changing it changes no other lookup's.
TEST(KeyPathLookup, ReturnsAValueOfItsOwnOnEachCall) {
    const String8 text = s8("m=[x=8@1986621044]@1634689642");
    const sp<TypedValue> first = FlattenableMap::valueAtPath(text, "m");
    ASSERT_NE(first, nullptr);
    first->mValue.mapList->begin()->get()->set("y", 1);
    const sp<TypedValue> second = FlattenableMap::valueAtPath(text, "m");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(rivo_test::str(second->flatten()), "[x=8@1986621044]@1634689642");
}

}  // namespace
