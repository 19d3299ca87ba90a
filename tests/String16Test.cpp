#include <utils/String16.h>

#include <string>
#include <vector>

#include <utils/String8.h>

#include <gtest/gtest.h>

namespace android {
namespace {

std::u16string unitsOf(const String16& s) { return std::u16string(s.c_str(), s.size()); }

TEST(String16Test, FromUtf8OneToFourByteCharacters) {
    struct Case {
        const char* utf8;
        std::u16string units;
    };
    const Case cases[] = {
        {"", u""},
        {"A", u"A"},
        {"\xC3\xA9", u"\u00E9"},                // 2 bytes
        {"\xE2\x82\xAC", u"\u20AC"},            // 3 bytes
        {"\xEF\xBF\xBF", u"\uFFFF"},            // highest single unit
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // 4 bytes: a surrogate pair
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},  // U+10FFFF
        {"a\xC3\xA9\xF0\x9F\x98\x80z", u"a\u00E9\xD83D\xDE00z"},
    };
    for (const Case& c : cases) {
        const String16 s(c.utf8);
        EXPECT_EQ(unitsOf(s), c.units) << c.utf8;
        EXPECT_EQ(s.c_str()[s.size()], u'\0');
        // And back to the same UTF-8.
        EXPECT_STREQ(String8(s).c_str(), c.utf8);
    }
}

TEST(String16Test, InvalidBytesBecomeReplacementWithinTheLength) {
    struct Case {
        std::string bytes;
        std::u16string units;
    };
    const Case cases[] = {
        {"\x80", u"\uFFFD"},                                // continuation byte alone
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xF5", u"\uFFFD"},
        {"\xE2\x82", u"\uFFFD\uFFFD"},  // cut at the end
        {"a\xF0\x9F\x98", u"a\uFFFD\uFFFD\uFFFD"},
        {"\xC3(", u"\uFFFD("},  // lead without continuation
    };
    for (const Case& c : cases) {
        // An exact-size heap copy without terminator: a read past the given
        // length is an overflow the address sanitizer reports.
        const std::vector<char> exact(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(unitsOf(String16(exact.data(), exact.size())), c.units);
    }
    // Bytes after the length that would complete the character are not read.
    EXPECT_EQ(unitsOf(String16("\xE2\x82\xAC", 2)), u"\uFFFD\uFFFD");
}

TEST(String16Test, ToUtf8ReplacesUnpairedSurrogates) {
    struct Case {
        std::u16string units;
        const char* utf8;
    };
    const Case cases[] = {
        {u"\xD83D", "\xEF\xBF\xBD"},    // high half at the end
        {u"\xDE00x", "\xEF\xBF\xBDx"},  // low half alone
        {u"\xD83Dx", "\xEF\xBF\xBDx"},  // high half before a non-surrogate
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(String8(String16(c.units.data(), c.units.size())).c_str(), c.utf8);
    }
}

TEST(String16Test, Strcmp16) {
    struct Case {
        std::u16string a, b;
        int sign;
    };
    const Case cases[] = {
        {u"", u"", 0},
        {u"temp", u"temp", 0},
        {u"tem", u"temp", -1},
        {u"files", u"times", -1},
        {u"\uFFFF", u"A", 1},  // units compare as unsigned values
        {u"\xD83D\xDE00", u"\uFFFF", -1},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(strcmp16(c.a.c_str(), c.b.c_str())), c.sign);
        EXPECT_EQ(sign(strcmp16(c.b.c_str(), c.a.c_str())), -c.sign);
    }
}

TEST(String16Test, CopySetToAndMoveKeepValueSemantics) {
    const String16 original("files");
    String16 copy(original);
    String16 target("x");
    target.setTo(original);
    EXPECT_EQ(strcmp16(copy.c_str(), original.c_str()), 0);
    EXPECT_EQ(strcmp16(target.c_str(), original.c_str()), 0);
    target.setTo(String16("other"));
    EXPECT_EQ(unitsOf(copy), u"files");

    // A moved-from string is a usable empty string.
    String16 moved(std::move(copy));
    EXPECT_EQ(unitsOf(moved), u"files");
    ASSERT_NE(copy.c_str(), nullptr);  // NOLINT
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(copy, String16());
    EXPECT_EQ(strcmp16(copy.c_str(), u""), 0);
}

}  // namespace
}  // namespace android
