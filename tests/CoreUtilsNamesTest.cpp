// Names of status codes and FourCC codes.
#include <CoreUtils.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>

using android::CoreUtils;
using android::String8;

namespace {

// The text expected for negative codes that have no name of their own, both below -9999 and from
// -9985 up to -1.
constexpr const char* kInternalError = "internal error, refer MediaErrors.h";

TEST(CoreUtilsNamesTest, EveryCodeHasItsNameAtEachRangeBoundary) {
    // Each range is probed on both sides of its edges: -10000 and -9985 enclose the named errors,
    // 3000 and 3003 the two named events. Between 9999 and 10000 the fallback changes from
    // "internal event" to "internal info". Zero belongs to no range and gives an empty string.
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {INT_MIN, kInternalError},
        {-10000, kInternalError},
        {-9999, "RIVO_ERROR_WRONG_FORMAT"},
        {-9998, "RIVO_ERROR_RECORDING_PROXY_DEAD"},
        {-9997, "RIVO_ERROR_INVALID"},
        {-9996, "RIVO_ERROR_NOT_EXIST"},
        {-9995, "RIVO_ERROR_INIT_FAIL"},
        {-9994, "RIVO_ERROR_NO_INIT"},
        {-9993, "RIVO_ERROR_INSUFFICIENT_MEMORY"},
        {-9992, "RIVO_ERROR_MALFORMED"},
        {-9991, "RIVO_ERROR_WRITE_FAIL"},
        {-9990, "RIVO_ERROR_INVALID_OPERATION"},
        {-9989, "RIVO_ERROR_PREPARE_FAIL"},
        {-9988, "RIVO_ERROR_START_FAIL"},
        {-9987, "RIVO_ERROR_STOP_FAIL"},
        {-9986, "RIVO_ERROR_NO_DATA"},
        {-9985, kInternalError},
        {-1, kInternalError},
        {0, ""},
        {1, "internal event"},
        {3000, "internal event"},
        {3001, "RIVO_EVENT_INFO"},
        {3002, "RIVO_EVENT_ERROR"},
        {3003, "internal event"},
        {9999, "internal event"},
        {10000, "internal info"},
        {10001, "RIVO_INFO_REACHED_EOS"},
        {10002, "RIVO_INFO_COMPLETION_STATUS"},
        {10003, "RIVO_INFO_RECORDER_UNINITIALIZED"},
        {10004, "internal info"},
        {INT_MAX, "internal info"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const char* name = CoreUtils::getEventString(c.code);
        // ASSERT leaves the whole test, so a null name also skips the codes after it.
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name);
    }
}

TEST(CoreUtilsNamesTest, FourCCStringGivesTheFourBytesMostSignificantFirst) {
    // The top byte becomes the first character: 0x76696E74 splits into 0x76 'v', 0x69 'i', 0x6E
    // 'n', 0x74 't'. The "\xFF" literal is split from "ABC" because A, B and C are hex digits and
    // would be read as part of the escape.
    const struct {
        unsigned int code;
        std::string text;
    } cases[] = {
        {0x76696E74, "vint"},
        {0x616F626A, "aobj"},
        {0xFF414243,
         "\xFF"
         "ABC"},
        {0x61006263, std::string("a\0bc", 4)},  // a zero byte stays a byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const String8 text = CoreUtils::makeFourCCString(c.code);
        // Pointer and length are passed together so that 0x61006263 is compared as four bytes; a
        // plain C string would end after the 'a'.
        EXPECT_EQ(std::string(text.c_str(), text.length()), c.text);
    }
}

// Library rule: only the text's own bytes are read; missing ones count as 0.
TEST(CoreUtilsNamesTest, FourCCNumberReadsTheFirstFourBytesOfTheTextOnly) {
    // Short texts fill the number from the top: "ab" gives 0x61620000. The bytes from 0x80 up must
    // be widened as unsigned, or the sign bits of one would spill over its neighbours.
    const struct {
        std::string text;
        unsigned int code;
    } cases[] = {
        {"vint", 0x76696E74},
        {"vintage", 0x76696E74},
        {"abc", 0x61626300},
        {"ab", 0x61620000},
        {"a", 0x61000000},
        {"", 0},
        {"\xFF"
         "ABC",
         0xFF414243},
        {"\x80\x81\x82\x83", 0x80818283},
        {std::string("a\0bc", 4), 0x61006263},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CoreUtils::makeFourCCNumber(String8(c.text.data(), c.text.size())), c.code);
    }
}

TEST(CoreUtilsNamesTest, FourCCRoundTripsEveryCodeWithoutZeroBytes) {
    // 0x7F808081 and 0xFFFFFFFF have bytes with the high bit set, where a signed char would go
    // wrong; 0x20202020 is four spaces, which must not be trimmed.
    for (unsigned int code : {0x76696E74u, 0x01010101u, 0x7F808081u, 0xFFFFFFFFu, 0x20202020u}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CoreUtils::makeFourCCNumber(CoreUtils::makeFourCCString(code)), code);
    }
}

}  // namespace
