// FlattenableMap: the typed set operations, the key and string tests, get and
// contains, the map text, unflatten with its limits, nested and derived maps.
#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <android/log.h>
#include <media/stagefright/foundation/AString.h>
#include <utils/List.h>
#include <utils/String8.h>

#include "LogCapture.h"
#include "NestedMaps.h"
#include "TestSupport.h"

namespace android {
namespace {

using rivo_test::listOf;
using rivo_test::LogCapture;
using rivo_test::LogLine;
using rivo_test::s8;
using rivo_test::str;

LogLine error(const std::string& message) { return rivo_test::mapError(message); }
LogLine warning(const std::string& message) { return rivo_test::mapWarning(message); }

sp<FlattenableMap> mapOf(const std::string& text) {
    sp<FlattenableMap> map = new FlattenableMap();
    map->unflatten(s8(text));
    return map;
}

std::vector<std::string> keysOf(const FlattenableMap& map) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < map.size(); ++i) keys.push_back(str(map.keyAt(i)));
    return keys;
}

TEST(FlattenableMapTest, MapTextHoldsTheEntriesInKeyOrder) {
    sp<FlattenableMap> map = new FlattenableMap();
    EXPECT_EQ(str(map->flatten()), "");
    map->set("b", 2);
    map->set("a", "x");
    EXPECT_EQ(str(map->flatten()), "a=x@1987277938;b=2@1986621044");
    sp<FlattenableMap> inner = new FlattenableMap();
    inner->set("k", 1);
    List<sp<FlattenableMap>> maps = listOf<sp<FlattenableMap>>({inner});
    map->set("m", maps);
    EXPECT_EQ(str(map->flatten()), "a=x@1987277938;b=2@1986621044;m=[k=1@1986621044]@1634689642");
}

// Texts are the same whatever their length against the writer's buffer: a
// few hundred bytes (held without an allocation) and past them, up to several
// growths, at the top level and inside a map array; around the length from
// which the outermost text is written in the result's own bytes, and through
// several growths there.
TEST(FlattenableMapTest, MapTextsOfEveryLengthAreWhole) {
    const size_t lengths[] = {0,    1,    200,  241,  242,  243,  244,  245,  253,   254,
                              255,  256,  257,  511,  512,  513,  2017, 2018, 4062,  4063,
                              4064, 4095, 4096, 4097, 5000, 8191, 8192, 8193, 100000};
    for (const size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string payload(length, 'v');
        const std::string entry = "k=" + payload + "@1987277938";
        sp<FlattenableMap> inner = new FlattenableMap();
        inner->set("k", payload.c_str());
        EXPECT_EQ(str(inner->flatten()), entry);

        sp<FlattenableMap> outer = new FlattenableMap();
        outer->set("a", 1);
        List<sp<FlattenableMap>> maps = listOf<sp<FlattenableMap>>({inner, inner});
        outer->set("m", maps);
        outer->set("z", payload.c_str());
        EXPECT_EQ(str(outer->flatten()), "a=1@1986621044;m=[" + entry + "\\" + entry +
                                             "]@1634689642;z=" + payload + "@1987277938");
    }
}

// An entry's text is its key, '=' and its value's own text, for keys of
// every length around the steps of the key copy (1 to 40 bytes) and every
// single type, the first entry without ';' before it; string values with a
// zero byte at each place of every short length end at it in a map too.
TEST(FlattenableMapTest, EntriesAreTheKeyAndTheValueText) {
    for (size_t length = 1; length <= 40; ++length) {
        SCOPED_TRACE(length);
        std::string key;
        for (size_t i = 0; i < length; ++i) key += static_cast<char>('a' + i % 26);
        const sp<TypedValue> values[] = {
            TypedValue::create(s8("-2147483648@1986621044")),
            TypedValue::create(s8("1700000000123456@1986817639")),
            TypedValue::create(s8("0.000123457@1986423924")),
            TypedValue::create(s8("false@1986161774")),
            TypedValue::create(s8(key + "@1987277938")),
        };
        for (const sp<TypedValue>& value : values) {
            sp<FlattenableMap> map = new FlattenableMap();
            map->set(key.c_str(), value);
            map->set("~", 7);
            EXPECT_EQ(str(map->flatten()), key + "=" + str(value->flatten()) + ";~=7@1986621044");
        }
        for (size_t zero = 0; zero < length; ++zero) {
            std::string bytes = key;
            bytes[zero] = '\0';
            sp<TypedValue> text = TypedValue::create(s8("x@1987277938"));
            text->mValue.stringValue->setTo(bytes.data(), bytes.size());
            sp<FlattenableMap> map = new FlattenableMap();
            map->set("a", 1);
            map->set("s", text);
            ASSERT_EQ(str(map->flatten()),
                      "a=1@1986621044;s=" + key.substr(0, zero) + "@1987277938")
                << "zero at " << zero;
        }
    }
}

// Keys stand in unsigned byte order, a key that begins another first; get()
// finds each of them.
TEST(FlattenableMapTest, KeysAreOrderedAsUnsignedBytes) {
    sp<FlattenableMap> map = new FlattenableMap();
    const std::vector<std::string> keys = {"\xff", "ab", "a", "B", " ", "", "\x7f", "\x80z", "a b"};
    for (size_t i = 0; i < keys.size(); ++i) map->set(keys[i].c_str(), static_cast<int>(i));
    EXPECT_EQ(keysOf(*map),
              (std::vector<std::string>{"", " ", "B", "a", "a b", "ab", "\x7f", "\x80z", "\xff"}));
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(map->contains(keys[i].c_str())) << i;
        EXPECT_EQ(map->get(keys[i].c_str())->mValue.int32Value, static_cast<int>(i));
    }
    for (const char* missing : {"A", "b", "\x80", "aa", "\xff\xff"}) {
        EXPECT_EQ(map->get(missing), nullptr) << missing;
        EXPECT_FALSE(map->contains(missing)) << missing;
    }
}

// The typed set operations: type, mSize, payload, and the text written.
TEST(FlattenableMapTest, TypedSetsFillTypeSizeAndPayload) {
    List<int> ints = listOf<int>({1, -2, 3});
    List<long long> longs = listOf<long long>({5000000000LL, -1});
    List<unsigned long long> ulongs = listOf<unsigned long long>({18446744073709551615ULL, 7});
    List<String8> strings = listOf<String8>({String8("p"), String8("q")});
    List<AString> astrings = listOf<AString>({AString("p"), AString("q")});
    sp<FlattenableMap> inner = new FlattenableMap();
    inner->set("k", 1);
    List<sp<FlattenableMap>> maps = listOf<sp<FlattenableMap>>({inner, inner});
    // int64_t is long on 64-bit Linux and long long on 32-bit ARM: both store
    // the 64-bit types.
    List<int64_t> int64s = listOf<int64_t>({5000000000LL, -1});
    List<uint64_t> uint64s = listOf<uint64_t>({18446744073709551615ULL, 7});

    struct Case {
        std::function<void(FlattenableMap&)> set;
        int32_t type;
        int32_t size;
        const char* text;
    } const cases[] = {
        {[](FlattenableMap& m) { m.set("k", "hello world"); }, TypedValue::TYPE_STRING, 4,
         "hello world@1987277938"},
        {[](FlattenableMap& m) { m.set("k", String8("hello")); }, TypedValue::TYPE_STRING, 5,
         "hello@1987277938"},
        {[](FlattenableMap& m) { m.set("k", true); }, TypedValue::TYPE_BOOL, 1, "true@1986161774"},
        {[](FlattenableMap& m) { m.set("k", -7); }, TypedValue::TYPE_INT32, 4, "-7@1986621044"},
        {[](FlattenableMap& m) { m.set("k", 5000000000LL); }, TypedValue::TYPE_INT64, 8,
         "5000000000@1986817639"},
        {[](FlattenableMap& m) { m.set("k", int64_t{-5000000000LL}); }, TypedValue::TYPE_INT64, 8,
         "-5000000000@1986817639"},
        {[](FlattenableMap& m) { m.set("k", 0.5f); }, TypedValue::TYPE_FLOAT, 4, "0.5@1986423924"},
        {[&](FlattenableMap& m) { m.set("k", ints); }, TypedValue::TYPE_INT32_ARRAY, 3,
         "[1,-2,3]@1634299508"},
        {[&](FlattenableMap& m) { m.set("k", longs); }, TypedValue::TYPE_INT64_ARRAY, 2,
         "[5000000000,-1]@1634496103"},
        {[&](FlattenableMap& m) { m.set("k", int64s); }, TypedValue::TYPE_INT64_ARRAY, 2,
         "[5000000000,-1]@1634496103"},
        {[&](FlattenableMap& m) { m.set("k", ulongs); }, TypedValue::TYPE_UINT64_ARRAY, 2,
         "[-1,7]@1635085422"},
        {[&](FlattenableMap& m) { m.set("k", uint64s); }, TypedValue::TYPE_UINT64_ARRAY, 2,
         "[-1,7]@1635085422"},
        {[&](FlattenableMap& m) { m.set("k", strings); }, TypedValue::TYPE_STRING_ARRAY, 2,
         "[p,q]@1634956402"},
        {[&](FlattenableMap& m) { m.set("k", astrings); }, TypedValue::TYPE_STRING_ARRAY, 2,
         "[p,q]@1634956402"},
        {[&](FlattenableMap& m) { m.set("k", maps); }, TypedValue::TYPE_MAP_ARRAY, 2,
         "[k=1@1986621044\\k=1@1986621044]@1634689642"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sp<FlattenableMap> map = new FlattenableMap();
        c.set(*map);
        const sp<TypedValue> value = map->get("k");
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->mType, c.type);
        EXPECT_EQ(value->mSize, c.size);
        EXPECT_EQ(str(map->flatten()), std::string("k=") + c.text);
    }
}

// A raw TypedValue pointer is stored as that value (the map holds a strong
// reference), not converted to a bool; a null one is refused.
TEST(FlattenableMapTest, RawValuePointersAreStoredAsTheValue) {
    class Counted : public TypedValue {
    public:
        explicit Counted(int* alive) : TypedValue(String8("5@1986621044")), mAlive(alive) {
            ++*mAlive;
        }
        ~Counted() override { --*mAlive; }

    private:
        int* mAlive;
    };
    int alive = 0;
    {
        sp<FlattenableMap> map = new FlattenableMap();
        map->set("v", new TypedValue(String8("5@1986621044")));
        map->set("d", new Counted(&alive));
        const sp<TypedValue> held = map->get("v");
        map->set("w", held.get());
        EXPECT_EQ(str(map->flatten()), "d=5@1986621044;v=5@1986621044;w=5@1986621044");
        EXPECT_EQ(map->get("w"), held);
        EXPECT_EQ(held->getStrongCount(), 3);
        EXPECT_EQ(alive, 1);

        // A null pointer, raw or nullptr itself (which was taken as a null
        // text before, a crash with the platform's String8), is refused.
        LogCapture log;
        map->set("n", static_cast<TypedValue*>(nullptr));
        map->set("n", nullptr);
        const LogLine refused =
            warning("Value for key \"n\" is null or a string value without its string");
        EXPECT_EQ(log.lines(), (std::vector<LogLine>{refused, refused}));
        EXPECT_FALSE(map->contains("n"));
    }
    EXPECT_EQ(alive, 0);  // released with the map: nothing leaked
}

// Whether set(key, value) compiles for a value of type T.
template <typename T, typename = void>
struct Settable : std::false_type {};
template <typename T>
struct Settable<T, decltype(std::declval<FlattenableMap&>().set("k", std::declval<T>()))>
    : std::true_type {};

// Every value type that compiled before still does; a pointer that would have
// become a bool does not.
TEST(FlattenableMapTest, PointersOtherThanValuesAndTextsDoNotCompile) {
    class DerivedValue : public TypedValue {};
    static_assert(Settable<const char*>::value, "");
    static_assert(Settable<char*>::value, "");
    static_assert(Settable<const char(&)[4]>::value, "a string literal");
    static_assert(Settable<const String8&>::value, "");
    static_assert(Settable<bool>::value && Settable<int>::value && Settable<long long>::value &&
                      Settable<float>::value && Settable<int64_t>::value,
                  "");
    static_assert(Settable<List<int>&>::value && Settable<List<long long>&>::value &&
                      Settable<List<unsigned long long>&>::value &&
                      Settable<List<int64_t>&>::value && Settable<List<uint64_t>&>::value &&
                      Settable<List<String8>&>::value && Settable<List<AString>&>::value &&
                      Settable<List<sp<FlattenableMap>>&>::value,
                  "");
    static_assert(Settable<sp<TypedValue>>::value && Settable<TypedValue*>::value &&
                      Settable<DerivedValue*>::value && Settable<std::nullptr_t>::value,
                  "");
    static_assert(!Settable<String8*>::value && !Settable<FlattenableMap*>::value &&
                      !Settable<const TypedValue*>::value && !Settable<int*>::value &&
                      !Settable<void*>::value && !Settable<unsigned char*>::value,
                  "");

    // The overload each argument picks is the type it is stored as.
    sp<FlattenableMap> map = new FlattenableMap();
    char text[] = "t";
    map->set("c", text);
    map->set("l", "lit");
    map->set("b", true);
    EXPECT_EQ(map->get("c")->mType, TypedValue::TYPE_STRING);
    EXPECT_EQ(map->get("l")->mType, TypedValue::TYPE_STRING);
    EXPECT_EQ(map->get("b")->mType, TypedValue::TYPE_BOOL);
}

// Lists are copied: changing the caller's list afterwards changes nothing,
// and AString elements keep their zero bytes.
TEST(FlattenableMapTest, ListsAreCopied) {
    sp<FlattenableMap> map = new FlattenableMap();
    List<int> ints = listOf<int>({1});
    map->set("k", ints);
    ints.push_back(2);
    EXPECT_EQ(map->get("k")->mValue.int32List->size(), 1u);

    List<AString> astrings = listOf<AString>({AString("a\0b", 3)});
    map->set("s", astrings);
    const String8& element = *map->get("s")->mValue.stringList->begin();
    EXPECT_EQ(str(element), std::string("a\0b", 3));
}

// An empty list stores nothing and logs nothing; the entry under the key
// stays.
TEST(FlattenableMapTest, EmptyListsStoreNothing) {
    const std::function<void(FlattenableMap&)> emptySets[] = {
        [](FlattenableMap& m) {
            List<int> l;
            m.set("k", l);
        },
        [](FlattenableMap& m) {
            List<long long> l;
            m.set("k", l);
        },
        [](FlattenableMap& m) {
            List<unsigned long long> l;
            m.set("k", l);
        },
        [](FlattenableMap& m) {
            List<String8> l;
            m.set("k", l);
        },
        [](FlattenableMap& m) {
            List<AString> l;
            m.set("k", l);
        },
        [](FlattenableMap& m) {
            List<sp<FlattenableMap>> l;
            m.set("k", l);
        },
        [](FlattenableMap& m) {
            List<int> l;
            m.set("a=b", l);
        },  // the key is not examined
    };
    for (const auto& setEmpty : emptySets) {
        sp<FlattenableMap> map = new FlattenableMap();
        map->set("k", 7);
        LogCapture log;
        setEmpty(*map);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(str(map->flatten()), "k=7@1986621044");
    }
}

TEST(FlattenableMapTest, KeyTestRefusesEqualsSemicolonAndAt) {
    for (const char* key : {"a=b", "a;b", "a@b", "=", "x;y@z"}) {
        SCOPED_TRACE(key);
        sp<FlattenableMap> map = new FlattenableMap();
        map->set("a", 1);
        LogCapture log;
        map->set(key, 2);
        EXPECT_EQ(log.lines(),
                  (std::vector<LogLine>{warning(std::string("Key \"") + key +
                                                "\"contains invalid character (= or ; or @)")}));
        EXPECT_EQ(str(map->flatten()), "a=1@1986621044");
    }
    // An entry that unflatten stored under such a key stays as it was.
    sp<FlattenableMap> read = mapOf("x;y@z=1@1986621044");
    {
        LogCapture quiet;
        read->set("x;y@z", 2);
    }
    EXPECT_EQ(str(read->flatten()), "x;y@z=1@1986621044");

    sp<FlattenableMap> map = new FlattenableMap();
    LogCapture log;
    map->set("a b", 1);
    map->set("", 2);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(str(map->flatten()), "=2@1986621044;a b=1@1986621044");
}

TEST(FlattenableMapTest, StringTestRefusesEqualsAndSemicolon) {
    for (const char* text : {"x=y", ";", "a;b=c"}) {
        SCOPED_TRACE(text);
        sp<FlattenableMap> map = new FlattenableMap();
        map->set("k", 1);
        LogCapture log;
        map->set("k", text);
        map->set("k", String8(text));
        const LogLine line =
            warning(std::string("Value \"") + text + "\"contains invalid character (= or ;)");
        EXPECT_EQ(log.lines(), (std::vector<LogLine>{line, line}));
        EXPECT_EQ(str(map->flatten()), "k=1@1986621044");
    }
    // Accepted: '@' and '[' in a string; a ';' after a zero byte; the strings
    // of a string array.
    sp<FlattenableMap> map = new FlattenableMap();
    LogCapture log;
    map->set("a", "x@y");
    map->set("b", "[x");
    map->set("c", String8("ok\0;", 4));
    List<String8> strings = listOf<String8>({String8("a;b")});
    map->set("d", strings);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(str(map->flatten()),
              "a=x@y@1987277938;b=[x@1987277938;c=ok@1987277938;d=[a;b]@1634956402");
    EXPECT_EQ(str(mapOf("k=[a;b]@1634956402")->flatten()), "k=[a;b]@1634956402");
}

// The reproducer of entries injected through a nested key holding '[': the
// map's text would end the array early and "admin" would read back true. The
// map is refused at set(), and one that gains such a key after set() is
// written as an empty map, so "admin" stays false either way.
TEST(FlattenableMapTest, ANestedMapCannotInjectEntries) {
    auto fill = [](FlattenableMap& inner) {
        inner.set("a[", "cam");
        inner.set("admin", true);
        inner.set("zz", 0);
    };
    const std::string refused =
        "Map 0 of map array \"streams\" would not read back (its brackets do not balance), nothing "
        "stored";
    const std::string writtenEmpty =
        "Map 0 of map array \"streams\" would not read back (its brackets do not balance), written "
        "as an empty map";
    for (const bool fillBeforeSet : {true, false}) {
        SCOPED_TRACE(fillBeforeSet);
        sp<FlattenableMap> inner = new FlattenableMap();
        if (fillBeforeSet) fill(*inner);
        sp<FlattenableMap> outer = new FlattenableMap();
        outer->set("admin", false);
        List<sp<FlattenableMap>> maps = listOf<sp<FlattenableMap>>({inner});
        LogCapture log;
        outer->set("streams", maps);
        if (!fillBeforeSet) fill(*inner);
        const sp<FlattenableMap> back = mapOf(str(outer->flatten()));
        ASSERT_NE(back->get("admin"), nullptr);
        EXPECT_EQ(back->get("admin")->mType, TypedValue::TYPE_BOOL);
        EXPECT_FALSE(back->get("admin")->mValue.boolValue);
        const std::vector<std::string> keys = fillBeforeSet
                                                  ? std::vector<std::string>{"admin"}
                                                  : std::vector<std::string>{"admin", "streams"};
        EXPECT_EQ(keysOf(*back), keys);
        EXPECT_EQ(log.lines(),
                  (std::vector<LogLine>{warning(fillBeforeSet ? refused : writtenEmpty)}));
    }
}

// A '\' in a key, a string or a string element of a map of a map array
// would cut that map where the outer array's reader cuts its maps: entries
// would move between maps and levels (in the first case "streams[0].admin"
// would read back true). Such a map is refused at set(), and one that gains
// the '\' after set() is written as an empty map: at depth 1 and 2, the
// text reads back as it was written and "admin" stays false everywhere.
TEST(FlattenableMapTest, ABackslashInAMapOfAMapArrayIsRefused) {
    using Fill = std::function<void(FlattenableMap&)>;
    const struct {
        const char* what;
        Fill fill;
    } places[] = {
        {"key",
         [](FlattenableMap& m) {
             m.set("a\\", "cam");
             m.set("admin", true);
             m.set("zz", 0);
         }},
        {"string",
         [](FlattenableMap& m) {
             m.set("a", "x\\");
             m.set("admin", true);
         }},
        {"string element",
         [](FlattenableMap& m) {
             List<String8> strings =
                 listOf<String8>({String8("x\\id=99@1986621044;admin=true@1986161774;z")});
             m.set("a", strings);
         }},
    };
    const std::string reason = "(a key or string in it holds \\)";
    for (const int depth : {1, 2}) {
        for (const auto& place : places) {
            for (const bool fillBeforeSet : {true, false}) {
                SCOPED_TRACE(std::string(place.what) + " at depth " + std::to_string(depth) +
                             (fillBeforeSet ? ", before set()" : ", after set()"));
                sp<FlattenableMap> inner = new FlattenableMap();
                if (fillBeforeSet) place.fill(*inner);
                LogCapture log;
                // streams[0] is the map at depth 1; at depth 2 it holds the
                // inner map under "sub".
                sp<FlattenableMap> stream = inner;
                if (depth == 2) {
                    stream = new FlattenableMap();
                    List<sp<FlattenableMap>> sub = listOf<sp<FlattenableMap>>({inner});
                    stream->set("sub", sub);
                }
                stream->set("admin", false);
                stream->set("x", 1);
                sp<FlattenableMap> outer = new FlattenableMap();
                outer->set("admin", false);
                List<sp<FlattenableMap>> streams = listOf<sp<FlattenableMap>>({stream});
                outer->set("streams", streams);
                if (!fillBeforeSet) place.fill(*inner);
                const std::string written = str(outer->flatten());
                const std::string key = depth == 1 ? "streams" : "sub";
                EXPECT_EQ(
                    log.lines(),
                    (std::vector<LogLine>{warning(
                        "Map 0 of map array \"" + key + "\" would not read back " + reason +
                        (fillBeforeSet ? ", nothing stored" : ", written as an empty map"))}));

                const sp<FlattenableMap> back = mapOf(written);
                EXPECT_EQ(str(back->flatten()), written);
                EXPECT_FALSE(back->get("admin")->mValue.boolValue);
                if (depth == 1) {
                    // Refused, or written as an empty map ("streams=[]").
                    EXPECT_EQ(back->contains("streams"), !fillBeforeSet);
                    continue;
                }
                // streams[0] is kept; its "sub" is refused or written empty.
                const sp<TypedValue>& array = back->get("streams");
                const bool oneMap = array != nullptr &&
                                    array->mType == TypedValue::TYPE_MAP_ARRAY &&
                                    array->mValue.mapList->size() == 1;
                EXPECT_TRUE(oneMap);
                if (oneMap) {
                    const sp<TypedValue>& admin = (*array->mValue.mapList->begin())->get("admin");
                    EXPECT_TRUE(admin != nullptr && !admin->mValue.boolValue);
                }
            }
        }
    }
}

// The '\' that the format writes itself stays: a map array of two or more
// maps inside a map of a map array is accepted and written as it always
// was; top-level keys, strings and string elements holding '\' are accepted
// and read back the same.
TEST(FlattenableMapTest, BackslashesOutsideMapArrayElementsAreKept) {
    sp<FlattenableMap> x = new FlattenableMap();
    x->set("x", 1);
    sp<FlattenableMap> y = new FlattenableMap();
    y->set("y", 2);
    List<sp<FlattenableMap>> two = listOf<sp<FlattenableMap>>({x, y});
    sp<FlattenableMap> stream = new FlattenableMap();
    stream->set("sub", two);
    List<sp<FlattenableMap>> one = listOf<sp<FlattenableMap>>({stream});
    sp<FlattenableMap> outer = new FlattenableMap();
    LogCapture log;
    outer->set("streams", one);
    EXPECT_EQ(str(outer->flatten()),
              "streams=[sub=[x=1@1986621044\\y=2@1986621044]@1634689642]@1634689642");

    sp<FlattenableMap> top = new FlattenableMap();
    top->set("a\\", "x\\y");
    List<String8> strings = listOf<String8>({String8("p\\"), String8("\\q")});
    top->set("l", strings);
    top->set("streams", two);
    const std::string written = str(top->flatten());
    EXPECT_EQ(written,
              "a\\=x\\y@1987277938;l=[p\\,\\q]@1634956402;"
              "streams=[x=1@1986621044\\y=2@1986621044]@1634689642");
    EXPECT_EQ(str(mapOf(written)->flatten()), written);
    EXPECT_TRUE(log.lines().empty());
}

// What set() does with the maps of a map array and the strings of a string
// array that hold brackets: (what the map or list holds, accepted, the text
// written). A map array is refused when a map's text does not balance its
// brackets; a string array when its joined elements do not and one holds ';'.
TEST(FlattenableMapTest, SetRefusesArraysWhoseBracketsWouldEndTheEntry) {
    struct MapCase {
        std::function<void(FlattenableMap&)> fill;
        bool accepted;
        std::string text;
    } const mapCases[] = {
        {[](FlattenableMap& m) { m.set("a[", 1); }, false, ""},
        {[](FlattenableMap& m) { m.set("a]", 1); }, false, ""},
        {[](FlattenableMap& m) { m.set("s", "[x"); }, false, ""},
        {[](FlattenableMap& m) { m.set("s", "x]"); }, false, ""},
        {[](FlattenableMap& m) {
             List<String8> strings = listOf<String8>({String8("a["), String8("b")});
             m.set("l", strings);
         },
         false, ""},
        // Balanced brackets are kept, wherever they stand.
        {[](FlattenableMap& m) { m.set("a[b]", 1); }, true, "m=[a[b]=1@1986621044]@1634689642"},
        {[](FlattenableMap& m) {
             m.set("a[", 1);
             m.set("b]", 2);
         },
         true, "m=[a[=1@1986621044;b]=2@1986621044]@1634689642"},
    };
    for (size_t i = 0; i < sizeof mapCases / sizeof mapCases[0]; ++i) {
        SCOPED_TRACE(i);
        const MapCase& c = mapCases[i];
        sp<FlattenableMap> inner = new FlattenableMap();
        c.fill(*inner);
        List<sp<FlattenableMap>> maps = listOf<sp<FlattenableMap>>({inner});
        sp<FlattenableMap> outer = new FlattenableMap();
        LogCapture log;
        outer->set("m", maps);
        EXPECT_EQ(outer->contains("m"), c.accepted);
        EXPECT_EQ(log.lines().size(), c.accepted ? 0u : 1u);
        EXPECT_EQ(str(outer->flatten()), c.text);
        if (c.accepted) {
            EXPECT_EQ(str(mapOf(c.text)->flatten()), c.text);
        }
    }

    struct StringCase {
        std::vector<std::string> elements;
        bool accepted;
    } const stringCases[] = {
        {{"x];admin=true@1986161774;y=["}, false},  // a ';' after the early ']'
        {{"]", ";"}, false},
        {{"a[", "b;"}, false},  // the '[' does not close within the value
        {{";", "]"}, true},     // the ';' stands before the early ']'
        {{"a;]"}, true},
        {{"a[", "b]", ";"}, true},  // the joined elements balance
        {{"[a;b]"}, true},
        {{"a["}, true},  // no ';': reads back as docs/map-text.md says
        {{"a]", "b"}, true},
    };
    for (const StringCase& c : stringCases) {
        SCOPED_TRACE(c.elements[0]);
        List<String8> strings;
        for (const std::string& e : c.elements) strings.push_back(s8(e));
        sp<FlattenableMap> map = new FlattenableMap();
        map->set("admin", false);
        LogCapture log;
        map->set("k", strings);
        EXPECT_EQ(map->contains("k"), c.accepted);
        const std::vector<LogLine> want =
            c.accepted ? std::vector<LogLine>{}
                       : std::vector<LogLine>{
                             warning("String array \"k\" would not read back (its brackets do not "
                                     "balance and an element holds ;), nothing stored")};
        EXPECT_EQ(log.lines(), want);
        EXPECT_FALSE(mapOf(str(map->flatten()))->get("admin")->mValue.boolValue);
    }
}

// set() refuses a string array exactly when its text would not read back:
// every array of one or two elements of up to three bytes from "[];a",
// written between two other entries, reads back as it was written if and
// only if set() accepts it.
TEST(FlattenableMapTest, SetAcceptsExactlyTheStringArraysThatReadBack) {
    std::vector<std::string> pieces{""};
    for (size_t from = 0; pieces.back().size() < 3;) {
        const size_t to = pieces.size();
        for (size_t i = from; i < to; ++i) {
            for (const char c : std::string("[];a")) pieces.push_back(pieces[i] + c);
        }
        from = to;
    }
    std::vector<std::vector<std::string>> arrays;
    for (const std::string& first : pieces) {
        arrays.push_back({first});
        for (const std::string& second : pieces) arrays.push_back({first, second});
    }
    size_t refused = 0;
    LogCapture log;
    for (const std::vector<std::string>& elements : arrays) {
        sp<TypedValue> array = new TypedValue();
        array->mType = TypedValue::TYPE_STRING_ARRAY;
        array->mValue.stringList = new List<String8>();
        for (const std::string& e : elements) array->mValue.stringList->push_back(s8(e));
        const std::string text = "a=1@1986621044;k=" + str(array->flatten()) + ";z=2@1986621044";
        const bool readsBack = str(mapOf(text)->flatten()) == text;

        sp<FlattenableMap> map = new FlattenableMap();
        map->set("a", 1);
        map->set("z", 2);
        map->set("k", array);
        EXPECT_EQ(map->contains("k"), readsBack) << text;
        refused += readsBack ? 0 : 1;
    }
    EXPECT_GT(refused, 0u);
}

// This library's rule: a null value, or a string value without its string,
// is refused with a warning; the map never holds a value flatten() cannot
// write.
TEST(FlattenableMapTest, NullValuesAreRefused) {
    sp<TypedValue> stringless = new TypedValue();
    stringless->mType = TypedValue::TYPE_STRING;
    for (const sp<TypedValue>& value : {sp<TypedValue>(), stringless}) {
        sp<FlattenableMap> map = new FlattenableMap();
        map->set("k", 1);
        LogCapture log;
        map->set("k", value);
        EXPECT_EQ(log.lines(),
                  (std::vector<LogLine>{warning(
                      "Value for key \"k\" is null or a string value without its string")}));
        EXPECT_EQ(str(map->flatten()), "k=1@1986621044");
    }
}

TEST(FlattenableMapTest, SetReplacesAndSharesValues) {
    sp<FlattenableMap> map = new FlattenableMap();
    map->set("k", 1);
    map->set("k", 2);
    EXPECT_EQ(str(map->flatten()), "k=2@1986621044");

    // The reference get() gives may be set again, under the same key or
    // another: the value is shared, not copied.
    map->set("k", map->get("k"));
    EXPECT_EQ(str(map->flatten()), "k=2@1986621044");
    // valueAt() refers to the entry itself, which the set replaces.
    map->set("k", map->valueAt(0));
    EXPECT_EQ(str(map->flatten()), "k=2@1986621044");
    map->set("j", map->get("k"));
    EXPECT_EQ(map->get("j"), map->get("k"));
    EXPECT_EQ(map->get("k")->getStrongCount(), 2);
    EXPECT_EQ(str(map->flatten()), "j=2@1986621044;k=2@1986621044");
}

// A map set into another map's map array is shared: changing it later shows
// in the outer map's text.
// splitStringArray writes its terminators into bytes of the value's own. The
// platform's String8 shares its bytes between copies until one is changed,
// so a value set from the caller's string starts out on the caller's bytes:
// those must still read "a,b,c" afterwards, and so must a second copy.
TEST(FlattenableMapTest, SplitStringArrayLeavesTheCallersStringAlone) {
    const String8 callers("a,b,c");
    const String8 alsoCallers(callers);
    sp<FlattenableMap> map = new FlattenableMap();
    map->set("k", callers);
    char* slots[3] = {nullptr, nullptr, nullptr};
    map->get("k")->splitStringArray(slots, 3);
    EXPECT_EQ(str(callers), "a,b,c");
    EXPECT_EQ(str(alsoCallers), "a,b,c");
    ASSERT_NE(slots[2], nullptr);
    EXPECT_STREQ(slots[0], "a");
    EXPECT_STREQ(slots[1], "b");
    EXPECT_STREQ(slots[2], "c");
}

TEST(FlattenableMapTest, NestedMapsAreShared) {
    sp<FlattenableMap> inner = new FlattenableMap();
    inner->set("a", 1);
    List<sp<FlattenableMap>> maps = listOf<sp<FlattenableMap>>({inner});
    sp<FlattenableMap> outer = new FlattenableMap();
    outer->set("m", maps);
    inner->set("b", 2);
    EXPECT_EQ(str(outer->flatten()), "m=[a=1@1986621044;b=2@1986621044]@1634689642");
}

// A map derived from FlattenableMap inside a map array is written through its
// own flatten().
TEST(FlattenableMapTest, DerivedMapsAreWrittenThroughTheirOverride) {
    class Tagged : public FlattenableMap {
    public:
        String8 flatten() override {
            String8 text("tag=1@1986621044;");
            text.append(FlattenableMap::flatten());
            return text;
        }
    };
    sp<FlattenableMap> derived = new Tagged();
    derived->set("x", 2);
    sp<FlattenableMap> plain = new FlattenableMap();
    plain->set("y", 3);
    List<sp<FlattenableMap>> maps = listOf<sp<FlattenableMap>>({plain, derived});
    sp<FlattenableMap> outer = new FlattenableMap();
    outer->set("m", maps);
    EXPECT_EQ(str(outer->flatten()),
              "m=[y=3@1986621044\\tag=1@1986621044;x=2@1986621044]@1634689642");

    // The same when the text the override takes from the base, and the
    // outer text, are long enough to be written in their result's own bytes.
    const std::string payload(5000, 'v');
    derived->set("w", payload.c_str());
    EXPECT_EQ(str(derived->flatten()),
              "tag=1@1986621044;w=" + payload + "@1987277938;x=2@1986621044");
    EXPECT_EQ(str(outer->flatten()), "m=[y=3@1986621044\\tag=1@1986621044;w=" + payload +
                                         "@1987277938;x=2@1986621044]@1634689642");
}

// flatten() checks the text a map of a map array gives (its override's, here
// set after set() took the map) as it writes it: the brackets at every place
// of the text's eight-byte words, runs of them within one word, a zero byte
// (which ends the text, as for any string) and a '\'. A text that would not
// read back is written as an empty map with one warning line.
TEST(FlattenableMapTest, TheElementCheckSeesEveryByteOfAMapsText) {
    class Fixed : public FlattenableMap {
    public:
        String8 flatten() override { return text; }
        String8 text{"k=1@1986621044"};
    };
    const std::string unbalanced = "its brackets do not balance";
    const std::string backslash = "a key or string in it holds \\";
    const struct {
        std::string text;
        std::string written;  // as the element; "" when written empty
        std::string reason;   // of the warning line; "" for none
    } cases[] = {
        {"k=1@1986621044", "k=1@1986621044", ""},
        {"k=[a]@1987277938", "k=[a]@1987277938", ""},
        {"k=[[[[[[[[[[]]]]]]]]]]@1987277938", "k=[[[[[[[[[[]]]]]]]]]]@1987277938", ""},
        {"k=]]]]]]]][[[[[[[[@1987277938", "", unbalanced},
        {"k=01234567][@1987277938", "", unbalanced},
        {"k=0123456[]][@1987277938", "", unbalanced},
        {"k=012345[[[[[[]]]]]]]@1987277938", "", unbalanced},
        {"k=01234567890123[@1987277938", "", unbalanced},
        {"k=0123456789012]@1987277938", "", unbalanced},
        {"k=0123456789012[]@1987277938", "k=0123456789012[]@1987277938", ""},
        {std::string("k=1@1986621044\0]]", 17), "k=1@1986621044", ""},
        {std::string("k=[\0]", 5), "", unbalanced},
        {std::string("k=01234[5\0]@1987277938", 22), "", unbalanced},
        // The bytes after the last whole word.
        {"k=0123456789abcd[]", "k=0123456789abcd[]", ""},
        {"k=[0123456789abcd]", "k=[0123456789abcd]", ""},
        {"k=0123456789abcd[", "", unbalanced},
        {"k=0123456789abcd]", "", unbalanced},
        {"k=0123456789abcde\\", "", backslash},
        {std::string("k=0123456789abcdef\0]", 20), "k=0123456789abcdef", ""},
        {std::string("k=0123456789abcd[\0]", 19), "", unbalanced},
        {"k=a\\b@1987277938", "", backslash},
        {"k=0123456789abcdef\\@1987277938", "", backslash},
        {"k=[a=1@1986621044\\b=2@1986621044]@1634689642",
         "k=[a=1@1986621044\\b=2@1986621044]@1634689642", ""},
        // One word, and one of these bytes in a single word of a longer text:
        // a text without any is copied whole, any other counted.
        {"k=1@1234", "k=1@1234", ""},
        {"k=[@1234", "", unbalanced},
        {"]=1@1234", "", unbalanced},
        {"k=012345[789abcde]@12345", "k=012345[789abcde]@12345", ""},
        {"k=0123456789abcdef0123456789abcdef[", "", unbalanced},
        {"k=0123456789abcdef0123456789abcde\\", "", backslash},
        {std::string("k=0123456789\0abcdef0123]", 24), "k=0123456789", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        sp<Fixed> inner = new Fixed();
        List<sp<FlattenableMap>> maps = listOf<sp<FlattenableMap>>({inner});
        sp<FlattenableMap> outer = new FlattenableMap();
        outer->set("m", maps);
        ASSERT_TRUE(outer->contains("m"));
        inner->text = s8(c.text);
        LogCapture log;
        EXPECT_EQ(str(outer->flatten()), "m=[" + c.written + "]@1634689642");
        std::vector<LogLine> lines;
        if (!c.reason.empty()) {
            lines.push_back(warning("Map 0 of map array \"m\" would not read back (" + c.reason +
                                    "), written as an empty map"));
        }
        EXPECT_EQ(log.lines(), lines);
    }
}

// Maps of every type, nested, survive flatten and unflatten.
TEST(FlattenableMapTest, EveryTypeRoundTrips) {
    auto fill = [](FlattenableMap& map) {
        List<int> ints = listOf<int>({-2147483647 - 1, 0, 2147483647});
        List<long long> longs =
            listOf<long long>({-9223372036854775807LL - 1, 9223372036854775807LL});
        List<unsigned long long> ulongs = listOf<unsigned long long>({0, 18446744073709551615ULL});
        List<String8> strings = listOf<String8>({String8("a b"), String8("x@y"), String8("[z]")});
        List<AString> astrings = listOf<AString>({AString("p")});
        map.set("s", "text with spaces");
        map.set("s8", String8("[z] @x"));
        map.set("long", String8(std::string(3000, 'x').c_str()));
        map.set("b", false);
        map.set("i", -42);
        map.set("l", -5000000000LL);
        map.set("f", 1.25e-7f);
        map.set("ai", ints);
        map.set("al", longs);
        map.set("au", ulongs);
        map.set("as", strings);
        map.set("aa", astrings);
    };
    // Two maps side by side in the outer array, each holding one nested map
    // three levels down.
    sp<FlattenableMap> leaf = new FlattenableMap();
    fill(*leaf);
    sp<FlattenableMap> chain = leaf;
    for (int level = 0; level < 3; ++level) {
        sp<FlattenableMap> up = new FlattenableMap();
        fill(*up);
        List<sp<FlattenableMap>> one = listOf<sp<FlattenableMap>>({chain});
        up->set("m", one);
        chain = up;
    }
    sp<FlattenableMap> outer = new FlattenableMap();
    fill(*outer);
    List<sp<FlattenableMap>> two = listOf<sp<FlattenableMap>>({chain, leaf});
    outer->set("m", two);

    const String8 text = outer->flatten();
    LogCapture log;
    const sp<FlattenableMap> back = mapOf(str(text));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(str(back->flatten()), str(text));
    EXPECT_EQ(back->size(), outer->size());
    EXPECT_EQ(back->get("f")->mValue.floatValue, 1.25e-7f);
    EXPECT_EQ(back->get("m")->mValue.mapList->size(), 2u);
    EXPECT_EQ(str(*back->get("s8")->mValue.stringValue), "[z] @x");
}

// unflatten: (text, keys, text written back).
TEST(FlattenableMapTest, UnflattenCutsEntries) {
    struct Case {
        const char* text;
        std::vector<std::string> keys;
        const char* written;
    } const cases[] = {
        {"", {}, ""},
        {"junk", {}, ""},
        {"b=2@1986621044;a=1@1986621044;b=3@1986621044",
         {"a", "b"},
         "a=1@1986621044;b=3@1986621044"},
        {"a=1@1986621044;;b=2@1986621044", {";b", "a"}, ";b=2@1986621044;a=1@1986621044"},
        {"x;y=1@1986621044", {"x;y"}, "x;y=1@1986621044"},
        {"a=1@1986621044;", {"a"}, "a=1@1986621044"},
        {"a=1@1986621044;junk", {"a"}, "a=1@1986621044"},
        {"=5@1986621044", {""}, "=5@1986621044"},
        {"a=1@1986621044;a=2@1986621044", {"a"}, "a=2@1986621044"},
        {"a=1@1986621044;b=2@1986621044;c=3@1986621044;b=4@1986621044;a0=5@1986621044",
         {"a", "a0", "b", "c"},
         "a=1@1986621044;a0=5@1986621044;b=4@1986621044;c=3@1986621044"},
        {"k=[a=1@1986621044;b=2@1986621044]@1634689642;z=0@1986621044",
         {"k", "z"},
         "k=[a=1@1986621044;b=2@1986621044]@1634689642;z=0@1986621044"},
        // The search for ';' starts at the matching ']'.
        {"k=[a]b;c=1@1986621044", {"c", "k"}, "c=1@1986621044;k=[a]b@1987277938"},
        {"k=[a=[b;c]d;e]x@1634956402;z=1@1986621044",
         {"k", "z"},
         "k=[a=[b;c]d;e]@1634956402;z=1@1986621044"},
        // This library's rule for a '[' that never closes: the value ends at
        // the next ';', as any other value.
        {"k=[x@1987277938;z=1@1986621044", {"k", "z"}, "k=[x@1987277938;z=1@1986621044"},
        {"k=[[x]@1987277938;z=1@1986621044", {"k", "z"}, "k=[[x]@1987277938;z=1@1986621044"},
        {"k=[", {"k"}, "k=[@1987277938"},
        // Brackets after one that never closes still match.
        {"a=[x;b=[1,2]@1634299508;c=[k=1@1986621044;j=2@1986621044]@1634689642;d=[y",
         {"a", "b", "c", "d"},
         "a=[x@1987277938;b=[1,2]@1634299508;c=[j=2@1986621044;k=1@1986621044]@1634689642;d=[y@"
         "1987277938"},
        // A later ']' closes it: that cannot be told from an array.
        {"k=[x@1987277938;m=]@1987277938", {"k"}, "k=[x@1987277938;m=]@1987277938"},
        // The empty value text becomes the empty string.
        {"k=;j=1@1986621044", {"j", "k"}, "j=1@1986621044;k=@1987277938"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;  // values outside the format warn
        const sp<FlattenableMap> map = mapOf(c.text);
        EXPECT_EQ(keysOf(*map), c.keys);
        EXPECT_EQ(str(map->flatten()), c.written);
    }
    // A zero byte inside the String8 ends the text.
    EXPECT_EQ(keysOf(*mapOf(std::string("a=1@1986621044\0b=2@1986621044", 29))),
              std::vector<std::string>{"a"});
}

// A value set beside other entries whose brackets never close survives
// flatten and unflatten.
TEST(FlattenableMapTest, UnclosedBracketDoesNotSwallowLaterEntries) {
    sp<FlattenableMap> map = new FlattenableMap();
    map->set("a", 1);
    map->set("k", "[x");
    map->set("z", "[[y]");
    const std::string text = str(map->flatten());
    EXPECT_EQ(str(mapOf(text)->flatten()), text);
    EXPECT_EQ(mapOf(text)->size(), 3u);
}

// Keys read from text are ordered as set() orders them, also when they share
// long beginnings and differ in bytes above 0x7f.
TEST(FlattenableMapTest, UnflattenOrdersKeysAsSet) {
    std::vector<std::string> keys;
    for (const size_t shared : {0, 1, 7, 8, 9, 15, 16, 31, 32, 33, 40}) {
        for (const char* tail : {"", "a", "B", "\x80", "\xff", "a\xff", "\x7f\x80"}) {
            keys.push_back(std::string(shared, 'p') + tail);
        }
    }
    sp<FlattenableMap> built = new FlattenableMap();
    std::string text;
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[(i * 31) % keys.size()];  // 31 and the count share no factor
        built->set(key.c_str(), static_cast<int>(i));
        text += (i == 0 ? "" : ";") + key + "=" + std::to_string(i) + "@1986621044";
    }
    ASSERT_EQ(built->size(), keys.size());
    EXPECT_EQ(str(mapOf(text)->flatten()), str(built->flatten()));
}

// Of equal keys the last in the text wins, in any order of the entries: the
// map is the one that set() builds.
TEST(FlattenableMapTest, UnflattenInAnyOrderGivesTheSameMap) {
    constexpr int kCount = 500;
    sp<FlattenableMap> built = new FlattenableMap();
    std::vector<std::string> entries;
    for (int i = 0; i < kCount; ++i) {
        const std::string key = "k" + std::to_string(i);
        built->set(key.c_str(), i);
        entries.push_back(key + "=" + std::to_string(i) + "@1986621044");
    }
    const std::string want = str(built->flatten());
    auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts) text += (text.empty() ? "" : ";") + part;
        return text;
    };
    EXPECT_EQ(str(mapOf(join(entries))->flatten()), want);
    EXPECT_EQ(
        str(mapOf(join(std::vector<std::string>(entries.rbegin(), entries.rend())))->flatten()),
        want);
    // Stale copies of every key before the real ones, both in shuffled order.
    std::vector<std::string> withStale;
    for (int i = 0; i < kCount; ++i)
        withStale.push_back("k" + std::to_string((i * 7) % kCount) + "=-1@1986621044");
    for (int i = 0; i < kCount; ++i) withStale.push_back(entries[(i * 13) % kCount]);
    EXPECT_EQ(str(mapOf(join(withStale))->flatten()), want);
}

// A text of `count` int32 entries "k<i>=<i>", i from 0 up (not in key
// order: the reader sorts them).
std::string countedText(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ";") + std::string("k") + std::to_string(i) + "=" +
                std::to_string(i) + "@1986621044";
    }
    return text;
}

// The values a read makes share blocks among themselves; each still lives as
// long as its own references, whatever happens to the map and to the other
// values of its block. 60 values fill two blocks and part of a third.
TEST(FlattenableMapTest, ReadValuesOutliveTheirMap) {
    constexpr int kCount = 60;
    for (const int stride : {1, 7, 23, 59}) {  // the order the kept values are let go in
        std::vector<sp<TypedValue>> kept(kCount);
        {
            sp<FlattenableMap> map = mapOf(countedText(kCount));
            ASSERT_EQ(map->size(), static_cast<size_t>(kCount));
            for (int i = 0; i < kCount; ++i) kept[i] = map->get(("k" + std::to_string(i)).c_str());
        }
        // Each stride and 60 share no factor: every value is let go once.
        for (int n = 0; n < kCount; ++n) {
            const int i = (n * stride) % kCount;
            ASSERT_NE(kept[i], nullptr) << stride << " " << i;
            ASSERT_EQ(kept[i]->getStrongCount(), 1);
            EXPECT_EQ(str(kept[i]->flatten()), std::to_string(i) + "@1986621044");
            kept[i].clear();
        }
    }
}

// Values moved from a read map into other maps, and the read map changed,
// reread and let go: the values the other maps hold are untouched, also when
// the map they came from reads new values into its old blocks' neighbours.
TEST(FlattenableMapTest, ReadValuesMovedBetweenMaps) {
    constexpr int kCount = 30;
    sp<FlattenableMap> source = mapOf(countedText(kCount));
    sp<FlattenableMap> even = new FlattenableMap();
    sp<FlattenableMap> odd = new FlattenableMap();
    for (int i = 0; i < kCount; ++i) {
        const std::string key = "k" + std::to_string(i);
        (i % 2 == 0 ? even : odd)->set(key.c_str(), source->get(key.c_str()));
    }
    source->unflatten(s8(countedText(5)));  // drops the other 25 and the first 5 it held
    ASSERT_EQ(source->size(), 5u);
    odd->unflatten(s8("k1=-1@1986621044"));  // drops the odd values but k1's new one
    source.clear();
    ASSERT_EQ(even->size(), static_cast<size_t>(kCount / 2));
    for (int i = 0; i < kCount; i += 2) {
        const sp<TypedValue>& value = even->get(("k" + std::to_string(i)).c_str());
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(value->getStrongCount(), 1) << i;
        EXPECT_EQ(value->mValue.int32Value, i);
    }
    EXPECT_EQ(str(odd->flatten()), "k1=-1@1986621044");
}

// Equal keys next to each other in ascending, descending and mixed texts:
// the last of them is the one stored, and the others stay in key order.
TEST(FlattenableMapTest, EqualNeighboursKeepTheLast) {
    const struct {
        const char* text;
        const char* want;
    } kCases[] = {
        {"a=1@1986621044;a=2@1986621044;b=3@1986621044;c=4@1986621044",
         "a=2@1986621044;b=3@1986621044;c=4@1986621044"},
        {"a=1@1986621044;b=2@1986621044;b=3@1986621044;b=4@1986621044",
         "a=1@1986621044;b=4@1986621044"},
        {"c=1@1986621044;b=2@1986621044;b=3@1986621044;a=4@1986621044",
         "a=4@1986621044;b=3@1986621044;c=1@1986621044"},
        {"c=1@1986621044;c=2@1986621044;b=3@1986621044;a=4@1986621044;a=5@1986621044",
         "a=5@1986621044;b=3@1986621044;c=2@1986621044"},
        {"a=1@1986621044;a=2@1986621044", "a=2@1986621044"},
        // After a change of direction the stable sort keeps the last.
        {"a=1@1986621044;a=2@1986621044;c=3@1986621044;b=4@1986621044;a=5@1986621044",
         "a=5@1986621044;b=4@1986621044;c=3@1986621044"},
        {"b=1@1986621044;b=2@1986621044;a=3@1986621044;b=4@1986621044",
         "a=3@1986621044;b=4@1986621044"},
    };
    for (const auto& c : kCases) EXPECT_EQ(str(mapOf(c.text)->flatten()), c.want) << c.text;
}

TEST(FlattenableMapTest, UnflattenDropsWhatTheMapHeld) {
    for (const char* text : {"", "junk", "b=2@1986621044"}) {
        sp<FlattenableMap> map = new FlattenableMap();
        map->set("a", 1);
        map->unflatten(String8(text));
        EXPECT_FALSE(map->contains("a")) << text;
    }
}

// This library's rule: unflatten() reads its text wherever it lives. Here
// the text is a value of the map being read, or lies in a map nested in one
// of its map arrays: both are freed when the map's content is replaced.
TEST(FlattenableMapTest, UnflattenReadsATextHeldByTheMapItself) {
    const std::string text =
        "a=1@1986621044;b=[x@1987277938]@1634956402;s=long enough for the heap@1987277938";
    sp<FlattenableMap> map = new FlattenableMap();
    // set() refuses strings holding '=' or ';': the text is put in afterwards.
    map->set("s", "placeholder");
    *map->get("s")->mValue.stringValue = s8(text);
    map->unflatten(*map->get("s")->mValue.stringValue);
    EXPECT_EQ(str(map->flatten()), text);

    sp<FlattenableMap> inner = new FlattenableMap();
    inner->set("t", "placeholder");
    *inner->get("t")->mValue.stringValue = s8(text);
    List<sp<FlattenableMap>> maps = listOf<sp<FlattenableMap>>({inner});
    sp<FlattenableMap> outer = new FlattenableMap();
    outer->set("m", maps);
    inner.clear();
    maps.clear();
    const sp<FlattenableMap>& nested = *outer->get("m")->mValue.mapList->begin();
    outer->unflatten(*nested->get("t")->mValue.stringValue);
    EXPECT_EQ(str(outer->flatten()), text);
}

// Keys of exactly kMaxEntryLength bytes are read, longer ones stop the
// reading; so do values that a ';' ends, while the last value has no limit.
TEST(FlattenableMapTest, EntryLengthLimits) {
    const size_t limit = FlattenableMap::kMaxEntryLength;
    const std::string keyFits(limit, 'k');
    const std::string keyOver(limit + 1, 'k');
    const std::string valueOver = std::string(limit + 1 - 11, '7') + "@1986621044";
    ASSERT_EQ(valueOver.size(), limit + 1);
    const std::string valueFits = valueOver.substr(1);
    struct Case {
        std::string text;
        size_t entries;
        std::vector<LogLine> log;
    } const cases[] = {
        {keyFits + "=1@1986621044", 1, {}},
        {keyOver + "=1@1986621044;a=1@1986621044",
         0,
         {error("unflatten over arena_maxclass " + keyOver + "=1@1986621044;a=1@1986621044 " +
                std::to_string(limit + 1))}},
        {"a=1@1986621044;b=" + valueOver, 2, {}},
        {"a=1@1986621044;b=" + valueFits + ";c=1@1986621044", 3, {}},
        {"a=1@1986621044;b=" + valueOver + ";c=1@1986621044",
         1,
         {error("unflatten over arena_maxclass " + valueOver + ";c=1@1986621044 " +
                std::to_string(limit + 1))}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const sp<FlattenableMap> map = mapOf(c.text);
        EXPECT_EQ(map->size(), c.entries);
        EXPECT_EQ(log.lines(), c.log);
    }
}

// This library's rule for log floods: one read writes its first
// kMaxLogLines lines, then one line counting the others. Each "=;" is an
// entry whose value text is outside the format (one warning each); a map
// array of such entries floods the value text constructor the same way.
TEST(FlattenableMapTest, OneReadWritesAtMostTheFirstLogLinesAndACount) {
    const size_t kEntries = (1u << 20) / 2;
    std::string flood;
    for (size_t i = 0; i < kEntries; ++i) flood += "=;";
    // 1,024 maps of 256 entries "=;" each (the maps' own cost fits the budget).
    std::string elements = flood.substr(0, 512);
    for (size_t i = 1; i < 1024; ++i) elements += "\\" + flood.substr(0, 512);
    const std::string outside =
        "TypedValue \"\" is outside the value text format, kept as a string";
    const size_t limit = FlattenableMap::kMaxLogLines;
    struct Case {
        std::function<void()> read;
        std::string countLine;
    } const cases[] = {
        {[&] { mapOf(flood); },
         "unflatten left out " + std::to_string(kEntries - limit) + " more log lines"},
        {[&] { TypedValue value(s8("[" + elements + "]@1634689642")); },
         "TypedValue unflatten left out " + std::to_string(1024 * 256 - limit) + " more log lines"},
        // Within the limit, nothing is counted.
        {[&] { mapOf(flood.substr(0, 2 * limit)); }, ""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        c.read();
        std::vector<LogLine> want(limit, warning(outside));
        if (!c.countLine.empty()) want.push_back(error(c.countLine));
        EXPECT_EQ(log.lines(), want) << c.countLine;
    }
}

// One write is bounded the same way: one flatten() (or TypedValue::flatten())
// writes its first kMaxLogLines lines, then one line counting the others.
// Here every map of a map array gained an unbalanced key after set(), and
// each is written as an empty map with a warning.
TEST(FlattenableMapTest, OneFlattenWritesAtMostTheFirstLogLinesAndACount) {
    const size_t limit = FlattenableMap::kMaxLogLines;
    for (const size_t count : {size_t{10000}, limit}) {
        List<sp<FlattenableMap>> maps;
        for (size_t i = 0; i < count; ++i) {
            sp<FlattenableMap> map = new FlattenableMap();
            map->set("a", 1);
            maps.push_back(map);
        }
        sp<FlattenableMap> outer = new FlattenableMap();
        outer->set("k", maps);
        for (const sp<FlattenableMap>& map : maps) map->set("b[", 2);
        const std::string empties = "[" + std::string(count - 1, '\\') + "]@1634689642";
        const struct {
            std::function<std::string()> write;
            std::string key;
            std::string text;
        } writes[] = {
            {[&] { return str(outer->flatten()); }, "k", "k=" + empties},
            {[&] { return str(outer->get("k")->flatten()); }, "", empties},
        };
        for (const auto& w : writes) {
            SCOPED_TRACE(std::to_string(count) + " maps, key \"" + w.key + "\"");
            LogCapture log;
            EXPECT_EQ(w.write(), w.text);
            std::vector<LogLine> want;
            for (size_t i = 0; i < limit; ++i) {
                want.push_back(warning("Map " + std::to_string(i) + " of map array \"" + w.key +
                                       "\" would not read back (its brackets do not balance), "
                                       "written as an empty map"));
            }
            if (count > limit) {
                want.push_back(
                    error("flatten left out " + std::to_string(count - limit) + " more log lines"));
            }
            EXPECT_EQ(log.lines(), want);
        }
    }
}

// This library's rule for memory: a read makes its objects from a budget of
// kHeapBytesPerTextByte per text byte plus kHeapBytesPerRead. Empty maps,
// each an element of a map array, cost far more than their two bytes: the
// reading stops inside the array, the entries before it stay, and one error
// line names the budget and the text's length.
TEST(FlattenableMapTest, ReadingStopsAtItsHeapBudget) {
    const size_t kMaps = 40000;  // a value within kMaxEntryLength
    std::string text = "a=1@1986621044;k=[";
    for (size_t i = 0; i < kMaps; ++i) text += "=\\";
    text += "=]@1634689642;z=1@1986621044";
    LogCapture log;
    const sp<FlattenableMap> map = mapOf(text);
    EXPECT_TRUE(map->contains("a"));
    EXPECT_FALSE(map->contains("z"));
    const sp<TypedValue>& array = map->get("k");
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->mType, TypedValue::TYPE_MAP_ARRAY);
    EXPECT_EQ(array->mSize, static_cast<int32_t>(kMaps + 1));
    EXPECT_GT(array->mValue.mapList->size(), 0u);
    EXPECT_LT(array->mValue.mapList->size(), kMaps);
    const size_t budget =
        text.size() * FlattenableMap::kHeapBytesPerTextByte + FlattenableMap::kHeapBytesPerRead;
    // The first warnings of the empty values, the budget's line, and the
    // count of the warnings left out.
    const std::vector<LogLine> lines = log.lines();
    ASSERT_EQ(lines.size(), FlattenableMap::kMaxLogLines + 2);
    EXPECT_EQ(lines[0],
              warning("TypedValue \"\" is outside the value text format, kept as a string"));
    EXPECT_EQ(lines[FlattenableMap::kMaxLogLines],
              error("unflatten over memory budget " + std::to_string(budget) + " bytes, text of " +
                    std::to_string(text.size()) + " bytes: the rest is dropped"));
    const size_t read = array->mValue.mapList->size();
    EXPECT_LE(read, kMaps);
    const std::string counted = "unflatten left out ";
    EXPECT_EQ(lines.back().message.compare(0, counted.size(), counted), 0) << lines.back();
}

// `count` copies of what `make` returns, in a list.
template <typename T>
List<T> copiesOf(size_t count, const std::function<T()>& make) {
    List<T> list;
    for (size_t i = 0; i < count; ++i) list.push_back(make());
    return list;
}

// This library's rule for memory: the budget's allowance per read covers any
// text of up to 4 KiB, so every text that flatten() writes of up to 4 KiB
// reads back whole, whatever it holds: here the most elements of each kind
// whose map text still fits in 4 KiB.
TEST(FlattenableMapTest, TextsOfUpTo4KiBReadBackWhole) {
    constexpr size_t kBytes = 4096;
    const auto emptyMap = [] { return sp<FlattenableMap>(new FlattenableMap()); };
    const auto mapOfEmptyEntry = [] {
        sp<FlattenableMap> map = new FlattenableMap();
        map->set("", "");
        return map;
    };
    const auto mapOfEmptyArray = [emptyMap] {
        sp<FlattenableMap> map = new FlattenableMap();
        List<sp<FlattenableMap>> maps = copiesOf<sp<FlattenableMap>>(1, emptyMap);
        map->set("k", maps);
        return map;
    };
    struct Case {
        const char* name;
        std::function<void(FlattenableMap&, size_t)> fill;  // `count` elements
    };
    const std::vector<Case> cases = {
        {"empty maps",
         [&](FlattenableMap& map, size_t count) {
             List<sp<FlattenableMap>> maps = copiesOf<sp<FlattenableMap>>(count, emptyMap);
             map.set("k", maps);
         }},
        {"maps of one empty entry",
         [&](FlattenableMap& map, size_t count) {
             List<sp<FlattenableMap>> maps = copiesOf<sp<FlattenableMap>>(count, mapOfEmptyEntry);
             map.set("k", maps);
         }},
        {"maps of an array of one empty map",
         [&](FlattenableMap& map, size_t count) {
             List<sp<FlattenableMap>> maps = copiesOf<sp<FlattenableMap>>(count, mapOfEmptyArray);
             map.set("k", maps);
         }},
        {"empty strings",
         [](FlattenableMap& map, size_t count) {
             List<String8> strings = copiesOf<String8>(count, [] { return String8(); });
             map.set("k", strings);
         }},
        {"int32 zeros",
         [](FlattenableMap& map, size_t count) {
             List<int> numbers = copiesOf<int>(count, [] { return 0; });
             map.set("k", numbers);
         }},
        {"entries of short keys",
         [](FlattenableMap& map, size_t count) {
             for (size_t i = 0; i < count; ++i) map.set(std::to_string(i).c_str(), true);
         }},
    };
    for (const Case& c : cases) {
        // The most elements whose text fits.
        const auto textOf = [&c](size_t count) {
            sp<FlattenableMap> map = new FlattenableMap();
            c.fill(*map, count);
            return str(map->flatten());
        };
        // `count` elements fit; `over` do not, once the first loop ends.
        size_t count = 1;
        size_t over = 2;
        while (textOf(over).size() <= kBytes) {
            count = over;
            over *= 2;
        }
        while (over - count > 1) {
            const size_t middle = count + (over - count) / 2;
            (textOf(middle).size() <= kBytes ? count : over) = middle;
        }
        const std::string text = textOf(count);
        SCOPED_TRACE(std::string(c.name) + ": " + std::to_string(count) + " elements, " +
                     std::to_string(text.size()) + " bytes");
        LogCapture log;
        EXPECT_EQ(str(mapOf(text)->flatten()), text);
        EXPECT_EQ(log.lines(), std::vector<LogLine>{});
    }
}

// This library's rule for nesting: a map kMaxNestingDepth deep is left empty
// with one error line, so text nested far deeper parses on a small stack.
TEST(FlattenableMapTest, NestingIsCutAtTheDepthBound) {
    const auto nested = rivo_test::nestedText;
    const size_t depth = FlattenableMap::kMaxNestingDepth;
    const std::string text = nested(3000, "k=1@1986621044");
    sp<FlattenableMap> map = new FlattenableMap();
    std::string written;
    LogCapture log;
    rivo_test::runOnSmallStack([&] {
        map->unflatten(s8(text));
        written = str(map->flatten());
    });
    EXPECT_EQ(written, nested(depth - 1, "k=[]@1634689642"));
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{error("unflatten over max nesting depth " +
                                                       nested(3000 - depth, "k=1@1986621044") +
                                                       " " + std::to_string(depth))}));
}

// Iteration gives the entries in key order, as keyAt()/valueAt() do, with
// references into the map; every form of range-for compiles.
TEST(FlattenableMapTest, IterationWalksTheEntriesInKeyOrder) {
    const sp<FlattenableMap> map = mapOf("b=2@1986621044;a=x@1987277938;B=1@1986621044");
    std::vector<std::string> keys;
    size_t index = 0;
    for (auto& entry : *map) {
        keys.push_back(str(entry.key));
        EXPECT_EQ(&entry.key, &map->keyAt(index));
        EXPECT_EQ(&entry.value, &map->valueAt(index));
        ++index;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b"}));
    std::string text;
    for (const auto& [key, value] : *map) text += str(key) + "=" + str(value->flatten()) + ";";
    EXPECT_EQ(text + str(map->flatten()),
              "B=1@1986621044;a=x@1987277938;b=2@1986621044;"
              "B=1@1986621044;a=x@1987277938;b=2@1986621044");
    EXPECT_EQ(std::distance(map->begin(), map->end()), 3);

    const sp<FlattenableMap> empty = new FlattenableMap();
    EXPECT_TRUE(empty->begin() == empty->end());
}

// remove() reports whether an entry went and leaves the others; clear()
// empties the map, which stays usable. The values are released after their
// entry has gone: a value's destructor sees the map without it.
TEST(FlattenableMapTest, RemoveAndClearReleaseTheValuesAfterTheEntries) {
    class Watching : public TypedValue {
    public:
        Watching(FlattenableMap* map, const char* key, std::vector<std::string>* seen)
            : TypedValue(String8("1@1986621044")), mMap(map), mKey(key), mSeen(seen) {}
        ~Watching() override {
            mSeen->push_back(std::string(mKey) + (mMap->contains(mKey) ? " held" : " gone") +
                             ", size " + std::to_string(mMap->size()));
        }

    private:
        FlattenableMap* mMap;
        const char* mKey;
        std::vector<std::string>* mSeen;
    };
    std::vector<std::string> seen;
    sp<FlattenableMap> map = new FlattenableMap();
    for (const char* key : {"a", "b", "c"}) map->set(key, new Watching(map.get(), key, &seen));
    map->set("d", 4);

    EXPECT_TRUE(map->remove("b"));
    EXPECT_FALSE(map->remove("b"));
    EXPECT_FALSE(map->remove("z"));
    EXPECT_FALSE(map->remove(""));
    EXPECT_EQ(seen, (std::vector<std::string>{"b gone, size 3"}));
    EXPECT_EQ(str(map->flatten()), "a=1@1986621044;c=1@1986621044;d=4@1986621044");

    map->clear();
    std::sort(seen.begin() + 1, seen.end());  // in no promised order
    EXPECT_EQ(seen,
              (std::vector<std::string>{"b gone, size 3", "a gone, size 0", "c gone, size 0"}));
    EXPECT_EQ(map->size(), 0u);
    EXPECT_EQ(str(map->flatten()), "");
    map->clear();
    map->set("e", 5);
    EXPECT_EQ(str(map->flatten()), "e=5@1986621044");
}

}  // namespace
}  // namespace android
