// Text and number helpers: getSize, safe_strtoi64, safe_strtoi32, TrimString.
#include <CoreUtils.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>

using android::CoreUtils;
using android::String8;

namespace {

// Passing the length keeps zero bytes in the String8's content; building from a C string would cut
// the text at the first one.
String8 bytes(const std::string& s) { return String8(s.data(), s.size()); }

// No row expects -123 or -456 as a parsed number, so finding them afterwards proves that a call
// returning -22 wrote neither output.
constexpr int kUntouchedWidth = -123;
constexpr int kUntouchedHeight = -456;

// Only a missing 'x' gives -22. Each side is read as a leading decimal number, and a side without
// digits counts as 0, so "x" succeeds with 0 and 0. In "10x20x30" the split leaves "20x30" for the
// height, and reading stops at the second 'x', giving 20.
TEST(CoreUtilsTextTest, GetSizeSplitsAtTheFirstLowerCaseX) {
    const struct {
        // A std::string, because two rows carry a zero byte and need their explicit length of 5.
        std::string text;
        int result;
        int width;
        int height;
    } cases[] = {
        {"1920x1080", 0, 1920, 1080},
        {"640X480", -22, kUntouchedWidth, kUntouchedHeight},
        {"", -22, kUntouchedWidth, kUntouchedHeight},
        {"1920*1080", -22, kUntouchedWidth, kUntouchedHeight},
        {"x", 0, 0, 0},
        {"abcx12", 0, 0, 12},
        {"10x20x30", 0, 10, 20},
        {"1920x1080p", 0, 1920, 1080},
        {"-5x-7", 0, -5, -7},
        {"+5x+7", 0, 5, 7},
        {" \t\n\v\f\r12x \t\n\v\f\r34", 0, 12, 34},
        {"12 x 34", 0, 12, 34},
        {"\xA0"
         "12x\x85"
         "34",
         0, 0, 0},             // bytes from 0x80 up are not white space
        {"0x10", 0, 0, 10},    // no hexadecimal
        {"010x08", 0, 10, 8},  // no octal
        // String8::find reads the text up to its first zero byte, on the
        // platform and in the stand-in: no 'x'.
        {std::string("1\0"
                     "2x3",
                     5),
         -22, kUntouchedWidth, kUntouchedHeight},
        {std::string("12x\0"
                     "3",
                     5),
         0, 12, 0},
        {"2147483647x-2147483648", 0, INT_MAX, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Reset for each row, so that a result left by the row before cannot pass for this one.
        int width = kUntouchedWidth;
        int height = kUntouchedHeight;
        EXPECT_EQ(CoreUtils::getSize(bytes(c.text), width, height), c.result);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// Library rule: a width or height that does not fit in an int saturates.
TEST(CoreUtilsTextTest, GetSizeSaturatesAtTheIntRange) {
    // Saturating differs from keeping the low 32 bits: 2147483648 is INT_MAX + 1 and would wrap to
    // INT_MIN, while the row expects INT_MAX.
    const struct {
        const char* text;
        int width;
        int height;
    } cases[] = {
        {"2147483648x-2147483649", INT_MAX, INT_MIN},
        {"4294967296x-4294967296", INT_MAX, INT_MIN},  // the low 32 bits would be 0
        {"99999999999999999999999x-99999999999999999999999", INT_MAX, INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int width = 0;
        int height = 0;
        EXPECT_EQ(CoreUtils::getSize(String8(c.text), width, height), 0);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// The output is written on failure too: "12abc" returns false but stores 12, and text without a
// leading number stores 0. Out of range stores the nearer limit with ERANGE, even when other
// characters follow the digits.
TEST(CoreUtilsTextTest, SafeStrtoi64AcceptsOnlyAWholeDecimalAndStoresWhatItRead) {
    const struct {
        const char* text;
        bool ok;
        long long stored;
        int error;  // errno afterwards
    } cases[] = {
        {" \t42\n ", true, 42, 0},
        {"0", true, 0, 0},
        {"-0", true, 0, 0},
        {"+7", true, 7, 0},
        {"\v\f\r1\t", true, 1, 0},
        {"9223372036854775807", true, LLONG_MAX, 0},
        {"-9223372036854775808", true, LLONG_MIN, 0},
        {"9223372036854775808", false, LLONG_MAX, ERANGE},
        {"-9223372036854775809", false, LLONG_MIN, ERANGE},
        {"99999999999999999999999", false, LLONG_MAX, ERANGE},
        {"9223372036854775808x", false, LLONG_MAX, ERANGE},
        {"00000000000000000000009223372036854775807", true, LLONG_MAX, 0},
        {"010", true, 10, 0},
        {"0x10", false, 0, 0},
        {"12abc", false, 12, 0},
        {"12 3", false, 12, 0},
        {"1e3", false, 1, 0},
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {"+", false, 0, 0},
        {"-", false, 0, 0},
        {"+-1", false, 0, 0},
        {"- 1", false, 0, 0},
        {"abc", false, 0, 0},
        {"\xA0"
         "1",
         false, 0, 0},  // bytes from 0x80 up are not white space
        {"1\xA0", false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects 0x5EED, so a call that stored nothing would fail here, also for the empty
        // text.
        long long value = 0x5EED;
        // No row expects EINVAL, so the rows with error 0 show that the call itself clears errno.
        // Set it right before the call, since other library calls may change it.
        errno = EINVAL;
        EXPECT_EQ(CoreUtils::safe_strtoi64(c.text, &value), c.ok);
        EXPECT_EQ(value, c.stored);
        EXPECT_EQ(errno, c.error);
    }
}

// int64_t is long on 64-bit Linux and long long on 32-bit ARM: an int64_t
// place reads as a long long one.
TEST(CoreUtilsTextTest, SafeStrtoi64TakesAnInt64Place) {
    int64_t value = 0;
    EXPECT_TRUE(CoreUtils::safe_strtoi64(" -9223372036854775808 ", &value));
    EXPECT_EQ(value, INT64_MIN);
    EXPECT_FALSE(CoreUtils::safe_strtoi64("9223372036854775808", &value));
    EXPECT_EQ(value, INT64_MAX);
    EXPECT_EQ(errno, ERANGE);
    // The value still holds INT64_MAX from the call before, so reading 12 next shows that this
    // failed call stored its partial result.
    EXPECT_FALSE(CoreUtils::safe_strtoi64("12abc", &value));
    EXPECT_EQ(value, 12);
}

// Unlike safe_strtoi64, a refused text leaves the output alone, so "12abc" does not store 12.
// Negative numbers are refused, but "-0" passes because its value is 0.
TEST(CoreUtilsTextTest, SafeStrtoi32AcceptsZeroToIntMaxAndStoresOnlyOnSuccess) {
    // Differs from every accepted value in the table, so an unwanted store shows.
    constexpr int kUntouched = 0x5EED;
    const struct {
        const char* text;
        bool ok;
        int stored;
    } cases[] = {
        {"0", true, 0},
        {"-0", true, 0},
        {"7\n", true, 7},
        {"  12  ", true, 12},
        {"2147483647", true, INT_MAX},
        {"2147483648", false, kUntouched},
        {"-1", false, kUntouched},
        {"-2147483648", false, kUntouched},
        {"9223372036854775808", false, kUntouched},
        {"12abc", false, kUntouched},
        {"", false, kUntouched},
        {"0x10", false, kUntouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int value = kUntouched;
        EXPECT_EQ(CoreUtils::safe_strtoi32(c.text, &value), c.ok);
        EXPECT_EQ(value, c.stored);
    }
}

TEST(CoreUtilsTextTest, TrimStringRemovesWhiteSpaceAtBothEndsOnly) {
    const struct {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {" \t\nhello  world\n\t ", "hello  world"},
        {"hello", "hello"},
        {"", ""},
        {" \t\n\v\f\r", ""},
        {" a", "a"},
        {"a ", "a"},
        {"\xA0x\x85", "\xA0x\x85"},  // bytes from 0x80 up are not white space
        {"    a text longer than the inline storage    ", "a text longer than the inline storage"},
        {std::string(" \0a \0 ", 6), std::string("\0a \0", 4)},  // zero bytes are content
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // TrimString edits its argument in place, so each row works on its own String8.
        String8 text = bytes(c.text);
        CoreUtils::TrimString(&text);
        // Comparing by length() makes bytes after a zero byte count. The last row trims six bytes
        // to four: the outer spaces go, while the space after 'a' stays because a zero byte
        // follows it.
        EXPECT_EQ(std::string(text.c_str(), text.length()), c.trimmed);
    }
}

}  // namespace
