// The number reading of value texts: the path for plain decimals against the
// general base-0 rules it stands in for, on texts around the limits of the
// path and of the three integer types; the path for short decimal floats
// against strtof, on texts around its limits. Each text is a heap block of its own
// that ends where the text ends, so that a read past the end shows under
// AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExactBlock.h"
#include "FlattenableMap/internal/NumberRules.h"

namespace android {
namespace maptext {
namespace {

// Digit runs of every length from 0 to 25 (past the 18 digits of the plain
// path and the 20 of 2^64), each of several shapes: all of one digit, a 1 and
// zeros, and the digits of the 64-bit limits cut to that length.
std::vector<std::string> digitRuns() {
    const std::string limits[] = {"9223372036854775807",
                                  "9223372036854775808",
                                  "18446744073709551615",
                                  "18446744073709551616",
                                  "2147483647",
                                  "2147483648",
                                  "4294967296"};
    std::vector<std::string> runs;
    for (size_t length = 0; length <= 25; ++length) {
        for (const char digit : {'0', '1', '7', '9'}) runs.push_back(std::string(length, digit));
        if (length != 0) runs.push_back("1" + std::string(length - 1, '0'));
        for (const std::string& limit : limits) {
            if (length <= limit.size()) runs.push_back(limit.substr(0, length));
        }
    }
    return runs;
}

TEST(NumberRulesTest, PlainDecimalsReadAsTheGeneralRules) {
    const char* const prefixes[] = {"", "+", "-", " ", "\t-", "0", "00", "0x", "0X", "-0x", "x"};
    const char* const suffixes[] = {"", "a", "@", " ", "x1", ":", "/"};
    for (const std::string& digits : digitRuns()) {
        for (const char* prefix : prefixes) {
            for (const char* suffix : suffixes) {
                const std::string text = prefix + digits + suffix;
                SCOPED_TRACE("\"" + text + "\"");
                const rivo_test::ExactBlock block(text);
                const char* const begin = block.begin();
                const char* const end = block.end();

                const ScannedInteger general = scanIntegerByTheRules(begin, end);
                const ScannedInteger read = scanInteger(begin, end);
                EXPECT_EQ(read.magnitude, general.magnitude);
                EXPECT_EQ(read.negative, general.negative);
                EXPECT_EQ(read.overflow, general.overflow);
                EXPECT_EQ(read.stop, general.stop);
                EXPECT_EQ(readInt32(begin, end), toSigned<int32_t>(general));
                EXPECT_EQ(readInt64(begin, end), toSigned<int64_t>(general));
                EXPECT_EQ(readUint64(begin, end), toUnsigned64(general));
            }
        }
    }
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Decimal texts of 1 to 11 bytes with the '.' at every place or none (the
// short path takes up to 9, digits up to 2^24), of random digits, of the
// digits of 2^24 and its neighbours, and of runs of 0 and 9; each also with
// a leading '-', and with bytes the short path does not take.
std::vector<std::string> decimalTexts() {
    std::vector<std::string> digitRuns = {"16777215", "16777216",  "16777217", "167772160",
                                          "99999999", "999999999", "00000001", "000000000"};
    std::mt19937 random(21);
    for (size_t length = 1; length <= 10; ++length) {
        for (int i = 0; i < 40; ++i) {
            std::string digits;
            for (size_t j = 0; j < length; ++j) digits += static_cast<char>('0' + random() % 10);
            digitRuns.push_back(digits);
        }
    }
    std::vector<std::string> texts = {"",   "-",  ".",   "-.",    "..5", "1..",  "1.2.3", "-0",
                                      "0.", ".0", "5e1", "1.5e3", "1,5", " 1.5", "1.5 ",  "+1.5"};
    for (const std::string& digits : digitRuns) {
        for (size_t point = 0; point <= digits.size() + 1; ++point) {
            const std::string text = point > digits.size()
                                         ? digits
                                         : digits.substr(0, point) + "." + digits.substr(point);
            texts.push_back(text);
            texts.push_back("-" + text);
        }
    }
    return texts;
}

TEST(NumberRulesTest, ShortDecimalFloatsReadAsStrtof) {
    for (const std::string& text : decimalTexts()) {
        SCOPED_TRACE("\"" + text + "\"");
        const rivo_test::ExactBlock block(text);
        const char* const begin = block.begin();
        const char* const end = block.end();
        const float read = readFloat(begin, end);
        const float want = readFloatByStrtof(begin, end);
        EXPECT_TRUE(sameBits(read, want)) << read << " != " << want;
    }
}

}  // namespace
}  // namespace maptext
}  // namespace android
