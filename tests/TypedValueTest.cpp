// TypedValue: the value text of the ten types, the integer, float and array
// rules of the text constructor, toString, splitStringArray and the fatal
// assertions.
#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <android/log.h>
#include <utils/List.h>
#include <utils/String8.h>

#include "LogCapture.h"
#include "TestSupport.h"

namespace android {
namespace {

using rivo_test::LogCapture;
using rivo_test::LogLine;
using rivo_test::str;
sp<TypedValue> parse(const std::string& text) {
    return TypedValue::create(String8(text.c_str(), text.size()));
}
std::string reflatten(const std::string& text) { return str(parse(text)->flatten()); }

LogLine error(const std::string& message) { return rivo_test::mapError(message); }
LogLine warning(const std::string& message) { return rivo_test::mapWarning(message); }

// A value of `type` as the typed set operations build it.
sp<TypedValue> valueOf(int32_t type) {
    sp<TypedValue> value = new TypedValue();
    value->mType = type;
    return value;
}

TEST(TypedValueTest, DefaultValueHasNoTypeAndAClearedPayload) {
    const sp<TypedValue> value = new TypedValue();
    EXPECT_EQ(value->mType, 0);
    EXPECT_EQ(value->mSize, 0);
    EXPECT_EQ(value->mValue.int64Value, 0);
    EXPECT_FALSE(value->mValue.boolValue);
}

// Every type read from its text and written back, with its mSize.
TEST(TypedValueTest, ValueTextsOfAllTypesReadAndWriteBack) {
    struct Case {
        const char* text;
        int32_t type;
        int32_t size;
        const char* written;
    } const cases[] = {
        {"42@1986621044", TypedValue::TYPE_INT32, 0, "42@1986621044"},
        {"-2147483648@1986621044", TypedValue::TYPE_INT32, 0, "-2147483648@1986621044"},
        {"-9223372036854775808@1986817639", TypedValue::TYPE_INT64, 0,
         "-9223372036854775808@1986817639"},
        {"1234567@1986423924", TypedValue::TYPE_FLOAT, 0, "1.23457e+06@1986423924"},
        {"true@1986161774", TypedValue::TYPE_BOOL, 0, "true@1986161774"},
        {"TRUE@1986161774", TypedValue::TYPE_BOOL, 0, "false@1986161774"},
        {"a@b@1987277938", TypedValue::TYPE_STRING, 0, "a@b@1987277938"},
        {"@1987277938", TypedValue::TYPE_STRING, 0, "@1987277938"},
        {"[1,2,3]@1634299508", TypedValue::TYPE_INT32_ARRAY, 3, "[1,2,3]@1634299508"},
        {"[]@1634299508", TypedValue::TYPE_INT32_ARRAY, 0, "[]@1634299508"},
        {"[5000000000,-1]@1634496103", TypedValue::TYPE_INT64_ARRAY, 2,
         "[5000000000,-1]@1634496103"},
        {"[18446744073709551615,-1,9223372036854775808]@1635085422", TypedValue::TYPE_UINT64_ARRAY,
         3, "[-1,-1,-9223372036854775808]@1635085422"},
        {"[a,b]@1634956402", TypedValue::TYPE_STRING_ARRAY, 2, "[a,b]@1634956402"},
        {"[,]@1634956402", TypedValue::TYPE_STRING_ARRAY, 2, "[,]@1634956402"},
        {"[a]b,c]@1634956402", TypedValue::TYPE_STRING_ARRAY, 2, "[a]b,c]@1634956402"},
        {"[k=1@1986621044\\k=2@1986621044]@1634689642", TypedValue::TYPE_MAP_ARRAY, 2,
         "[k=1@1986621044\\k=2@1986621044]@1634689642"},
        // The type code follows the 32-bit integer rules too.
        {"5@0x76696E74", TypedValue::TYPE_INT32, 0, "5@1986621044"},
        {"5@ +1986621044junk", TypedValue::TYPE_INT32, 0, "5@1986621044"},
        {"5@016632267164", TypedValue::TYPE_INT32, 0, "5@1986621044"},
        {"5@0000000010", TypedValue::TYPE_STRING, 0, "5@0000000010@1987277938"},
    };
    LogCapture log;  // quiet: one text is outside the format
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const sp<TypedValue> value = parse(c.text);
        EXPECT_EQ(value->mType, c.type);
        EXPECT_EQ(value->mSize, c.size);
        EXPECT_EQ(str(value->flatten()), c.written);
    }
}

// Unsigned elements of 2^63 and above are written as negative numbers and
// read back unchanged.
// The elements of `list` in order (the platform's List iterators have no
// iterator traits, so no range constructor takes them).
template <typename T>
std::vector<T> valuesOf(const List<T>& list) {
    std::vector<T> out;
    for (const T& v : list) out.push_back(v);
    return out;
}

TEST(TypedValueTest, Uint64ElementsSurviveTheSignedForm) {
    const sp<TypedValue> value = parse("[18446744073709551615,9223372036854775808,7]@1635085422");
    const List<unsigned long long>& list = *value->mValue.uint64List;
    EXPECT_EQ(valuesOf(list), (std::vector<unsigned long long>{18446744073709551615ull,
                                                               9223372036854775808ull, 7}));
    const sp<TypedValue> again = TypedValue::create(value->flatten());
    const List<unsigned long long>& back = *again->mValue.uint64List;
    EXPECT_EQ(valuesOf(back), valuesOf(list));
}

// A value's text is whole whatever its length against the writer's buffer:
// held in the buffer's own bytes, on the heap, and from the length on which
// it is written in the result's own bytes, through several growths there.
TEST(TypedValueTest, ValueTextsOfEveryLengthAreWhole) {
    const size_t lengths[] = {0, 1, 21, 244, 245, 246, 4084, 4085, 4086, 4096, 8180, 100000};
    for (const size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string payload(length, 'v');
        const sp<TypedValue> value = parse(payload + "@1987277938");
        const String8 text = value->flatten();
        EXPECT_EQ(text.length(), length + 11);
        EXPECT_EQ(str(text), payload + "@1987277938");
        EXPECT_EQ(str(value->toString()), payload);
    }
}

// 32-bit integers are written as printf's "%d" writes them, at each number
// of digits and on both sides of each power of ten.
TEST(TypedValueTest, Int32ValuesAreWrittenAsPrintfD) {
    std::vector<int32_t> values = {0, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    for (int64_t power = 1; power <= INT32_MAX; power *= 10) {
        for (const int64_t v : {power - 1, power, power + 1, 2 * power + 3, 9 * power}) {
            if (v > INT32_MAX) continue;
            values.push_back(static_cast<int32_t>(v));
            values.push_back(static_cast<int32_t>(-v));
        }
    }
    for (const int32_t v : values) {
        char want[64];
        std::snprintf(want, sizeof want, "%d@%d", v, TypedValue::TYPE_INT32);
        sp<TypedValue> value = valueOf(TypedValue::TYPE_INT32);
        value->mValue.int32Value = v;
        EXPECT_EQ(str(value->flatten()), want);
    }
}

// 64-bit integers are written as printf's "%lld" writes them, at each length
// where the writing changes: 32 bits, one and two chunks of nine digits.
TEST(TypedValueTest, Int64ValuesAreWrittenAsPrintfLld) {
    const long long values[] = {
        0,
        1,
        -1,
        9,
        10,
        4294967295LL,
        -4294967295LL,
        4294967296LL,
        -4294967296LL,
        999999999LL,
        1000000000LL,
        1000000001LL,
        1000000000000000000LL,
        999999999999999999LL,
        1700000000123456LL,
        -1700000000000000001LL,
        4294967295999999999LL,
        4294967296000000000LL,
        4294967296000000001LL,
        -4294967296000000000LL,
        9000000000000000009LL,
        INT64_MAX,
        INT64_MIN,
        INT64_MIN + 1,
    };
    for (const long long v : values) {
        char want[64];
        std::snprintf(want, sizeof want, "%lld@%d", v, TypedValue::TYPE_INT64);
        sp<TypedValue> value = valueOf(TypedValue::TYPE_INT64);
        value->mValue.int64Value = v;
        EXPECT_EQ(str(value->flatten()), want);
    }
}

// The three integer rules against the C library's own: strtoll and strtoull
// (64 bits on every host), and for 32 bits strtoll clamped to the int32_t
// range, which is strtol where long has 32 bits.
TEST(TypedValueTest, IntegerRulesFollowTheCLibrary) {
    const char* const texts[] = {
        "0",
        "42",
        "-42",
        " \t\n\v\f\r+17",
        "0x10",
        "0X1f",
        "-0x10",
        "010",
        "08",
        "0777",
        "0x",
        "0xg",
        "0X",
        "-",
        "+",
        "",
        "- 5",
        "+-5",
        "12abc",
        "abc",
        "1e5",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "4294967295",
        "4294967296",
        "0xffffffff",
        "0x80000000",
        "-0x80000001",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "-18446744073709551615",
        "-18446744073709551616",
        "0xffffffffffffffff",
        "0x10000000000000000",
        "99999999999999999999999999",
        "-99999999999999999999",
        "00000000000000000000000000000042",
        "0000000000000000000000000000000x1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        const long long wide = std::strtoll(text, nullptr, 0);
        const unsigned long long unsignedWide = std::strtoull(text, nullptr, 0);
        const int32_t narrow = static_cast<int32_t>(
            std::max<long long>(INT32_MIN, std::min<long long>(INT32_MAX, wide)));

        EXPECT_EQ(parse(std::string(text) + "@1986621044")->mValue.int32Value, narrow);
        EXPECT_EQ(parse(std::string(text) + "@1986817639")->mValue.int64Value, wide);
        if (*text == '\0') continue;  // "[]" holds no element
        const sp<TypedValue> array = parse("[" + std::string(text) + "]@1635085422");
        ASSERT_EQ(array->mValue.uint64List->size(), 1u);
        EXPECT_EQ(*array->mValue.uint64List->begin(), unsignedWide);
        const sp<TypedValue> signedArray = parse("[" + std::string(text) + "]@1634299508");
        EXPECT_EQ(*signedArray->mValue.int32List->begin(), narrow);
    }
}

bool sameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Float payloads read as strtof reads them in the C locale.
TEST(TypedValueTest, FloatPayloadsReadAsStrtof) {
    const char* const texts[] = {
        "1.5",
        "-0",
        "0",
        "+2",
        "  \t-3.25",
        ".5",
        "5.",
        "1e",
        "1e+",
        "1.5junk",
        "1e-5",
        "1e-45",
        "1e-46",
        "3.4028235e38",
        "3.4028236e38",
        "1e39",
        "-1e39",
        "1e-50",
        "-1e-50",
        "123456789012345678901234567890",
        "0x1p3",
        "0X.8P1",
        "-0x1.8p1",
        "0x",
        "-0x",
        "0xg",
        "inf",
        "-INFINITY",
        "Infinity",
        "nan",
        "-nan",
        "NAN(123)",
        "abc",
        "",
        "-",
        "- 1",
        "--1",
        "+-1",
        ".",
        "0.000000000000000000000000000000000000000000001",
        "1.17549435e-38",
        "1.17549421e-38",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("\"") + text + "\"");
        const float want = std::strtof(text, nullptr);
        const float got = parse(std::string(text) + "@1986423924")->mValue.floatValue;
        EXPECT_TRUE(sameFloat(got, want)) << got << " != " << want;
    }
    // A payload longer than any short buffer reads the same.
    const std::string longText = std::string(200, ' ') + "0x" + std::string(100, '0') + "1p-3";
    EXPECT_EQ(parse(longText + "@1986423924")->mValue.floatValue, 0.125f);
}

// Floats are written as printf's "%g" writes the float widened to double.
TEST(TypedValueTest, FloatsAreWrittenAsPrintfG) {
    const float values[] = {
        0.0f,
        -0.0f,
        1.0f,
        -1.5f,
        0.1f,
        1e-5f,
        1e-4f,
        0.0001234567f,
        100000.0f,
        999999.0f,
        999999.5f,
        1e6f,
        1234567.0f,
        123456.5f,
        3.14159265f,
        FLT_MIN,
        FLT_MAX,
        -FLT_MAX,
        FLT_TRUE_MIN,
        1e-40f,
        9.999995e-5f,
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(),
    };
    for (const float f : values) {
        char want[64];
        std::snprintf(want, sizeof want, "%g@%d", static_cast<double>(f), TypedValue::TYPE_FLOAT);
        sp<TypedValue> value = valueOf(TypedValue::TYPE_FLOAT);
        value->mValue.floatValue = f;
        EXPECT_EQ(str(value->flatten()), want);
    }
    EXPECT_EQ(TypedValue::create(parse("1234567@1986423924")->flatten())->mValue.floatValue,
              1234570.0f);
}

// The same over floats spread across every exponent and sign, and at the
// edges of the fixed style and of rounding: a six-digit tie (2.015625 is
// 129/64) rounds to even, and a value just below a power of ten may round
// up to it.
TEST(TypedValueTest, FloatsAcrossTheirRangeAreWrittenAsPrintfG) {
    std::vector<float> values = {2.015625f, 2.046875f,  0.000099999997f, 0.00009999995f, 99999.95f,
                                 99999.94f, 999999.44f, 9.9999995f,      0.5f,           1e-4f,
                                 1e5f,      65536.0f,   16777216.0f};
    constexpr uint64_t kStride = 65521;  // a prime: every exponent, varied significands
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFu; bits += kStride) {
        const uint32_t pattern = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &pattern, sizeof f);
        values.push_back(f);
    }
    for (const float f : values) {
        char want[64];
        std::snprintf(want, sizeof want, "%g@%d", static_cast<double>(f), TypedValue::TYPE_FLOAT);
        sp<TypedValue> value = valueOf(TypedValue::TYPE_FLOAT);
        value->mValue.floatValue = f;
        uint32_t pattern;
        std::memcpy(&pattern, &f, sizeof pattern);
        ASSERT_EQ(str(value->flatten()), want) << "the float of bits 0x" << std::hex << pattern;
    }
}

// Reading and writing follow the C locale whatever the process locale is.
TEST(TypedValueTest, FloatsIgnoreTheProcessLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* const commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"};
    bool found = false;
    for (const char* name : commaLocales) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            found = true;
            break;
        }
    }
    if (!found) GTEST_SKIP() << "no locale with a decimal comma is installed";
    const sp<TypedValue> value = parse("1.5@1986423924");
    const std::string written = str(value->flatten());
    const sp<TypedValue> hex = parse("0x1.8p1@1986423924");
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(value->mValue.floatValue, 1.5f);
    EXPECT_EQ(written, "1.5@1986423924");
    EXPECT_EQ(hex->mValue.floatValue, 3.0f);
}

// How array payloads are cut into elements, malformed ones included.
TEST(TypedValueTest, ArrayPayloadsAreCutAtTheirSeparators) {
    struct Case {
        const char* text;
        int32_t size;  // the announced count
        size_t elements;
        const char* written;
        std::vector<LogLine> log;
    };
    const Case cases[] = {
        {"[5]@1634299508", 1, 1, "[5]@1634299508", {}},
        {"[1;2, 3 ,x]@1634299508", 3, 3, "[1,3,0]@1634299508", {}},
        {"[a,b,]@1634956402", 3, 3, "[a,b,]@1634956402", {}},
        // The brackets are not examined.
        {"(a,b]@1634956402", 2, 2, "[a,b]@1634956402", {}},
        // The last element runs to the last ']'.
        {"[a,b]]@1634956402", 2, 2, "[a,b]]@1634956402", {}},
        // Payloads of fewer than two bytes: arrays without elements.
        {"@1634299508", 0, 0, "[]@1634299508", {}},
        {"x@1634956402", 0, 0, "[]@1634956402", {}},
        {"xy@1634689642", 0, 0, "[]@1634689642", {}},
        // An element followed neither by a separator nor by a ']' ends the
        // cutting; the line shows the rest of the payload's length.
        {"[1,2@1634299508",
         2,
         1,
         "[1]@1634299508",
         {error("TypedValue unflatten over arena_maxclass 2@1634299508 1")}},
        {"123@1634299508",
         1,
         0,
         "[]@1634299508",
         {error("TypedValue unflatten over arena_maxclass 23@1634299508 2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        const sp<TypedValue> value = parse(c.text);
        EXPECT_EQ(value->mSize, c.size);
        size_t elements = 0;
        switch (value->mType) {
            case TypedValue::TYPE_INT32_ARRAY: elements = value->mValue.int32List->size(); break;
            case TypedValue::TYPE_STRING_ARRAY: elements = value->mValue.stringList->size(); break;
            case TypedValue::TYPE_MAP_ARRAY: elements = value->mValue.mapList->size(); break;
            default: ADD_FAILURE() << "unexpected type " << value->mType;
        }
        EXPECT_EQ(elements, c.elements);
        EXPECT_EQ(str(value->flatten()), c.written);
        EXPECT_EQ(log.lines(), c.log);
    }
}

// A string array of one empty string and a map array of one empty map are
// written as "[]" and read back without elements.
TEST(TypedValueTest, OneEmptyElementReadsBackAsNoElement) {
    sp<TypedValue> strings = valueOf(TypedValue::TYPE_STRING_ARRAY);
    strings->mValue.stringList = new List<String8>();
    strings->mValue.stringList->push_back(String8(""));
    sp<TypedValue> maps = valueOf(TypedValue::TYPE_MAP_ARRAY);
    maps->mValue.mapList = new List<sp<FlattenableMap>>();
    maps->mValue.mapList->push_back(new FlattenableMap());
    EXPECT_EQ(str(strings->flatten()), "[]@1634956402");
    EXPECT_EQ(str(maps->flatten()), "[]@1634689642");
    EXPECT_TRUE(TypedValue::create(strings->flatten())->mValue.stringList->empty());
    EXPECT_TRUE(TypedValue::create(maps->flatten())->mValue.mapList->empty());
}

// Elements of exactly kMaxElementLength bytes are read; a longer one ends the
// cutting with the error line, keeping the elements before it and mSize.
TEST(TypedValueTest, ElementLengthLimit) {
    const std::string fits(TypedValue::kMaxElementLength, 'a');
    const std::string over(TypedValue::kMaxElementLength + 1, 'b');
    {
        LogCapture log;
        const sp<TypedValue> value = parse("[" + fits + "," + fits + "]@1634956402");
        EXPECT_EQ(value->mValue.stringList->size(), 2u);
        EXPECT_EQ(str(*value->mValue.stringList->begin()), fits);
        EXPECT_TRUE(log.lines().empty());
    }
    {
        LogCapture log;
        const std::string rest = over + ",c]@1634956402";
        const sp<TypedValue> value = parse("[a," + rest);
        EXPECT_EQ(value->mSize, 3);
        ASSERT_EQ(value->mValue.stringList->size(), 1u);
        EXPECT_EQ(str(*value->mValue.stringList->begin()), "a");
        EXPECT_EQ(log.lines(),
                  (std::vector<LogLine>{error("TypedValue unflatten over arena_maxclass " + rest +
                                              " " + std::to_string(over.size()))}));
    }
    {
        // The last element, cut at the closing bracket, is held to the limit too.
        LogCapture log;
        const sp<TypedValue> value = parse("[" + over + "]@1634299508");
        EXPECT_EQ(value->mSize, 1);
        EXPECT_TRUE(value->mValue.int32List->empty());
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

// This library's rule for text outside the format: a text without '@', or
// with a type code that is none of the ten, becomes a string value holding
// the whole text, with a warning, and reads back as that string.
TEST(TypedValueTest, TextOutsideTheFormatIsKeptAsAString) {
    const char* const texts[] = {"", "abc", "5@0", "5@123", "[1,2]@1634299509", "x@", "a@b"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        LogCapture log;
        const sp<TypedValue> value = parse(text);
        EXPECT_EQ(value->mType, TypedValue::TYPE_STRING);
        EXPECT_EQ(str(*value->mValue.stringValue), text);
        EXPECT_EQ(log.lines(), (std::vector<LogLine>{warning(
                                   std::string("TypedValue \"") + text +
                                   "\" is outside the value text format, kept as a string")}));
        EXPECT_EQ(str(value->toString()), text);
        EXPECT_EQ(str(TypedValue::create(value->flatten())->toString()), text);
    }
}

// A type code that differs from one of the ten in any one digit, or whose
// '@' is another byte, is none of the ten.
TEST(TypedValueTest, CodesOneDigitAwayAreNoneOfTheTen) {
    const int32_t codes[] = {TypedValue::TYPE_INT32,        TypedValue::TYPE_INT64,
                             TypedValue::TYPE_FLOAT,        TypedValue::TYPE_BOOL,
                             TypedValue::TYPE_STRING,       TypedValue::TYPE_INT32_ARRAY,
                             TypedValue::TYPE_INT64_ARRAY,  TypedValue::TYPE_UINT64_ARRAY,
                             TypedValue::TYPE_STRING_ARRAY, TypedValue::TYPE_MAP_ARRAY};
    LogCapture log;  // quiet: every text is outside the format
    for (const int32_t code : codes) {
        const std::string digits = std::to_string(code);
        for (size_t at = 0; at < digits.size(); ++at) {
            for (const char replacement : {'0', '9', ':', '/'}) {
                if (replacement == digits[at]) continue;
                std::string changed = digits;
                changed[at] = replacement;
                const std::string text = "[7]@" + changed;
                if (std::find(std::begin(codes), std::end(codes), std::atoi(changed.c_str())) !=
                    std::end(codes)) {
                    continue;  // another of the ten
                }
                EXPECT_EQ(parse(text)->mType, TypedValue::TYPE_STRING) << text;
            }
        }
        EXPECT_EQ(parse("[7]#" + digits)->mType, TypedValue::TYPE_STRING) << digits;
        EXPECT_EQ(parse("[7]@" + digits)->mType, code) << digits;
    }
}

// The text is read up to its first zero byte.
TEST(TypedValueTest, TextEndsAtAZeroByte) {
    const std::string text(
        "7@1986621044\0"
        "9",
        14);
    EXPECT_EQ(parse(text)->mValue.int32Value, 7);
}

// Strings are written up to their first zero byte, as "%s" writes them.
TEST(TypedValueTest, StringsAreWrittenUpToAZeroByte) {
    sp<TypedValue> value = valueOf(TypedValue::TYPE_STRING);
    value->mValue.stringValue = new String8("ab\0cd", 5);
    EXPECT_EQ(str(value->flatten()), "ab@1987277938");
}

// The same for strings and string elements of every length around the
// eight-byte steps of the copy and its switch to the C library (0 to 40
// bytes), with no zero byte or one at each place.
TEST(TypedValueTest, StringsOfEveryShortLengthAreWrittenUpToAZeroByte) {
    for (size_t length = 0; length <= 40; ++length) {
        for (size_t zero = 0; zero <= length; ++zero) {  // `length`: no zero byte
            std::string bytes;
            for (size_t i = 0; i < length; ++i) bytes += static_cast<char>('a' + i % 26);
            if (zero < length) bytes[zero] = '\0';
            const std::string kept = bytes.substr(0, zero);
            sp<TypedValue> value = valueOf(TypedValue::TYPE_STRING);
            value->mValue.stringValue = new String8(bytes.data(), bytes.size());
            ASSERT_EQ(str(value->flatten()), kept + "@1987277938")
                << "length " << length << ", zero at " << zero;
            sp<TypedValue> strings = valueOf(TypedValue::TYPE_STRING_ARRAY);
            strings->mValue.stringList = new List<String8>();
            strings->mValue.stringList->push_back(String8(bytes.data(), bytes.size()));
            strings->mValue.stringList->push_back(String8("z"));
            ASSERT_EQ(str(strings->flatten()), "[" + kept + ",z]@1634956402")
                << "length " << length << ", zero at " << zero;
        }
    }
}

// Null payload pointers, which only a caller filling the fields can leave,
// are written as empty.
TEST(TypedValueTest, NullPayloadsAreWrittenAsEmpty) {
    EXPECT_EQ(str(valueOf(TypedValue::TYPE_STRING)->flatten()), "@1987277938");
    EXPECT_EQ(str(valueOf(TypedValue::TYPE_INT64_ARRAY)->flatten()), "[]@1634496103");
    sp<TypedValue> maps = valueOf(TypedValue::TYPE_MAP_ARRAY);
    maps->mValue.mapList = new List<sp<FlattenableMap>>();
    maps->mValue.mapList->push_back(sp<FlattenableMap>());
    maps->mValue.mapList->push_back(sp<FlattenableMap>());
    EXPECT_EQ(str(maps->flatten()), "[\\]@1634689642");
}

TEST(TypedValueTest, ToStringIsTheTextBeforeTheLastAt) {
    EXPECT_EQ(str(parse("[1,2]@1634299508")->toString()), "[1,2]");
    EXPECT_EQ(str(parse("42@1986621044")->toString()), "42");
    EXPECT_EQ(str(parse("true@1986161774")->toString()), "true");
    EXPECT_EQ(str(parse("x@y@1987277938")->toString()), "x@y");
}

// Nested map arrays: a map array of one map survives at any depth; a map
// holding a map array of two maps cannot be cut apart as an element of a map
// array, and reads back as the separators make of it.
TEST(TypedValueTest, NestedMapArrays) {
    const std::string single =
        "[a=[b=[c=[1,2]@1634299508;d=[x,y]@1634956402]@1634689642]@1634689642;e=1@1986621044]@"
        "1634689642";
    EXPECT_EQ(reflatten(single), single);
    const std::string twoInside = "[a=[x=1@1986621044\\y=2@1986621044]@1634689642]@1634689642";
    EXPECT_EQ(reflatten(twoInside), "[a=0@1986621044\\y=[]@1634689642]@1634689642");
}

struct SplitCase {
    const char* text;
    std::vector<const char*> slots;  // null for a null slot
};

TEST(TypedValueTest, SplitStringArrayFillsTheSlots) {
    const SplitCase cases[] = {
        {"a,,b", {"a", "b", nullptr}},
        {",a,b", {",a", "b"}},
        {"", {"", nullptr}},
        {"a,b,c", {"a"}},
        {",,", {",,", nullptr, nullptr}},
        {"one,two,three", {"one", "two", "three", nullptr}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        const sp<TypedValue> value = parse(std::string(c.text) + "@1987277938");
        std::vector<char*> slots(c.slots.size(), nullptr);
        value->splitStringArray(slots.data(), static_cast<unsigned int>(slots.size()));
        EXPECT_EQ(slots[0], value->mValue.stringValue->c_str());
        for (size_t i = 0; i < slots.size(); ++i) {
            if (c.slots[i] == nullptr) {
                EXPECT_EQ(slots[i], nullptr) << "slot " << i;
            } else {
                ASSERT_NE(slots[i], nullptr) << "slot " << i;
                EXPECT_STREQ(slots[i], c.slots[i]) << "slot " << i;
            }
        }
    }
}

// After a split the string keeps its length and reads as its first item,
// wherever it is written; a second split splits only that.
TEST(TypedValueTest, SplitStringArrayLeavesTheFirstItemToBeRead) {
    const sp<TypedValue> value = parse(",a,b,c@1987277938");
    char* slots[2];
    value->splitStringArray(slots, 2);
    EXPECT_STREQ(slots[1], "b");
    EXPECT_EQ(value->mValue.stringValue->length(), 6u);
    EXPECT_STREQ(value->mValue.stringValue->c_str(), ",a");
    EXPECT_EQ(str(value->toString()), ",a");
    EXPECT_EQ(str(value->flatten()), ",a@1987277938");
    sp<FlattenableMap> map = new FlattenableMap();
    map->set("k", value);
    EXPECT_EQ(str(map->flatten()), "k=,a@1987277938");
    value->splitStringArray(slots, 2);
    EXPECT_STREQ(slots[0], ",a");
    EXPECT_EQ(slots[1], nullptr);
}

// This library's rule: splitStringArray uses a reentrant tokeniser, so a
// caller's own strtok position survives it.
TEST(TypedValueTest, SplitStringArrayLeavesStrtokAlone) {
    char mine[] = "x y z";
    ASSERT_STREQ(std::strtok(mine, " "), "x");
    const sp<TypedValue> value = parse("a,b@1987277938");
    char* slots[2];
    value->splitStringArray(slots, 2);
    EXPECT_STREQ(slots[1], "b");
    EXPECT_STREQ(std::strtok(nullptr, " "), "y");
}

// This library's rule: on a value that is not a string value every slot
// becomes null, and no payload is read as a string.
TEST(TypedValueTest, SplitStringArrayOfANonStringFillsNulls) {
    const char* const texts[] = {"[a,b]@1634956402", "1@1986621044", "[1,2]@1634299508"};
    for (const char* text : texts) {
        const sp<TypedValue> value = parse(text);
        char dummy = 0;
        char* slots[3] = {&dummy, &dummy, &dummy};
        value->splitStringArray(slots, 3);
        EXPECT_EQ(slots[0], nullptr);
        EXPECT_EQ(slots[1], nullptr);
        EXPECT_EQ(slots[2], nullptr);
    }
    char dummy = 0;
    char* slot = &dummy;
    valueOf(TypedValue::TYPE_STRING)->splitStringArray(&slot, 1);
    EXPECT_EQ(slot, nullptr);
}

std::string escapeRegex(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// The fatal assertions name their place in the library's source.
TEST(TypedValueDeathTest, FatalAssertionsNameTheirPlace) {
    const std::string fatal = rivo_test::stderrLinePrefix('F', "FlattenableMap");
    const std::string untyped =
        fatal + escapeRegex("common/utils/FlattenableMap.cpp:319 Should not be here. ");
    const sp<TypedValue> untypedValue = new TypedValue();
    EXPECT_DEATH(untypedValue->flatten(), untyped);
    EXPECT_DEATH(untypedValue->toString(), untyped);
    EXPECT_DEATH(
        {
            sp<FlattenableMap> map = new FlattenableMap();
            map->set("k", sp<TypedValue>(new TypedValue()));
            map->flatten();
        },
        untyped);
    const sp<TypedValue> value = parse("a,b@1987277938");
    char* slot = nullptr;
    EXPECT_DEATH(
        value->splitStringArray(&slot, 0),
        fatal + escapeRegex("common/utils/FlattenableMap.cpp:343 CHECK(size > 0) failed."));
}

}  // namespace
}  // namespace android
