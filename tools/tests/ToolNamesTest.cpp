// event, dataspace, fourcc: the tool's functions called directly, and the
// binary for its exit statuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <CoreUtils.h>

#include "FlattenableMap/internal/ToolSeam.h"
#include "Names.h"
#include "Text.h"
#include "ToolRunner.h"

namespace {

using namespace rivo_tool;
using rivo_tool_test::countLines;
using rivo_tool_test::Result;
using rivo_tool_test::run;

// What a name function gives for `argument`, or "error: " and the message.
std::string nameOf(std::string (*name)(const std::string&), const std::string& argument) {
    // Only InputError is turned into text. Another exception type leaves the helper, so it cannot
    // pass for a refused argument.
    try {
        return name(argument);
    } catch (const InputError& e) {
        return std::string("error: ") + e.what();
    }
}

// Codes are accepted over both the signed and unsigned 32-bit ranges: -2147483648 and 0xFFFFFFFF
// pass, while -2147483649 and 4294967296, one step outside, are refused. 142671873 is 0x08810001,
// one above the value named HAL_DATASPACE_V0_SRGB, so it is spelled out field by field. A fourcc
// has its first character in the highest byte: 'v' is 0x76 in 0x76696E74. The "\xff" literal is
// split from "ABC" because the hex escape would otherwise take those letters as digits.
TEST(ToolNames, NumbersGiveTheLibrarysNames) {
    // Each row carries its own function pointer, so one loop can drive all three converters.
    const struct {
        std::string (*name)(const std::string&);
        const char* argument;
        const char* result;  // "error" for a refused argument
    } cases[] = {
        {eventName, "-9999", "RIVO_ERROR_WRONG_FORMAT"},
        {eventName, "3001", "RIVO_EVENT_INFO"},
        {eventName, "0x2711", "RIVO_INFO_REACHED_EOS"},
        {eventName, "0", ""},
        {eventName, "0xFFFFFFFF", "internal error, refer MediaErrors.h"},
        {eventName, "-2147483648", "internal error, refer MediaErrors.h"},
        {eventName, "4294967296", "error"},
        {eventName, "-2147483649", "error"},
        {eventName, "12abc", "error"},
        {eventName, "0x", "error"},
        {dataspaceName, "0x08810000", "HAL_DATASPACE_V0_SRGB"},
        {dataspaceName, "142671873",
         "HAL_DATASPACE_STANDARD_BT709 | HAL_DATASPACE_TRANSFER_SRGB | HAL_DATASPACE_RANGE_FULL"},
        {dataspaceName, "0",
         "HAL_DATASPACE_STANDARD_UNSPECIFIED | HAL_DATASPACE_TRANSFER_UNSPECIFIED | "
         "HAL_DATASPACE_RANGE_UNSPECIFIED"},
        {dataspaceName, "x", "error"},
        {fourccText, "0x76696E74", "vint"},
        {fourccText, "1634689642", "aobj"},
        {fourccText, "0x41420a43", "AB\\x0aC"},
        {fourccText, "vint", "0x76696E74 1986621044"},
        {fourccText,
         "\xff"
         "ABC",
         "0xFF414243 4282466883"},
        {fourccText, "vintage", "error"},
        {fourccText, "ab", "error"},
    };
    for (const auto& c : cases) {
        const std::string got = nameOf(c.name, c.argument);
        // The std::string makes this a comparison of characters, not of pointers. An empty
        // expected result is not a refusal: code 0 is valid and has no name.
        if (std::string(c.result) == "error") {
            // Searching from position 0 can only match a prefix, so this checks that the argument
            // was refused, not the wording of the message.
            EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.argument << ": " << got;
        } else {
            EXPECT_EQ(got, c.result) << c.argument;
        }
    }
}

// Dataspace names joined by '|' combine by bits, with or without spaces around the bar:
// 0x00010000, 0x00800000 and 0x08000000 give 0x08810000. A trailing bar leaves an empty last part,
// which is refused as "". Refusals are compared here with their full message.
TEST(ToolNames, NamesGiveTheirNumbers) {
    const struct {
        std::string (*name)(const std::string&);
        const char* argument;
        const char* result;
    } cases[] = {
        {eventName, "RIVO_ERROR_START_FAIL", "-9988"},
        {eventName, "RIVO_INFO_REACHED_EOS", "10001"},
        // Shared by many codes: no code's own name.
        {eventName, "internal info",
         "error: \"internal info\" is neither a code (a 32-bit number in decimal or 0x "
         "hexadecimal) nor the name of one (see rivo-utils event --list)"},
        {eventName, "RIVO_EVENT_INFX",
         "error: \"RIVO_EVENT_INFX\" is neither a code (a 32-bit number in decimal or 0x "
         "hexadecimal) nor the name of one; did you mean 'RIVO_EVENT_INFO'? (see rivo-utils "
         "event --list)"},
        {dataspaceName, "HAL_DATASPACE_V0_SRGB", "0x08810000"},
        {dataspaceName,
         "HAL_DATASPACE_STANDARD_BT709 | HAL_DATASPACE_TRANSFER_SRGB|HAL_DATASPACE_RANGE_FULL",
         "0x08810000"},
        {dataspaceName, "HAL_DATASPACE_RANGE_LIMITED", "0x10000000"},
        // The transfer field 5 has no name: UNSPECIFIED is that of 0.
        {dataspaceName, "HAL_DATASPACE_TRANSFER_UNSPECIFIED", "0x00000000"},
        {dataspaceName, "HAL_DATASPACE_V0_SRGB|",
         "error: \"\" is neither a dataspace value (a 32-bit number in decimal or 0x "
         "hexadecimal) nor a name of one (see rivo-utils dataspace --list)"},
    };
    for (const auto& c : cases) EXPECT_EQ(nameOf(c.name, c.argument), c.result) << c.argument;
}

// The lists are the library's tables, whatever their codes: every row is
// listed once, in order, and its name leads back to its number.
TEST(ToolNames, ListsEveryRowOfTheLibrarysTables) {
    namespace names = android::names;
    // Comparing the whole text at the end catches a missing, repeated or reordered row.
    std::string events;
    for (const names::NamedCode& row : names::kEventNames) {
        events += std::to_string(row.code) + " " + row.name + "\n";
        EXPECT_STREQ(android::CoreUtils::getEventString(row.code), row.name);
        // The way back needs distinct names: two rows with one name and different codes could not
        // both pass.
        EXPECT_EQ(eventName(row.name), std::to_string(row.code));
    }
    EXPECT_EQ(eventList(), events);

    // Expected order: the names of whole values first, then the rows of each field in table order.
    std::vector<NamedNumber> dataspaces;
    for (const names::NamedValue& row : names::kDataspaceNames) {
        dataspaces.push_back({row.value, row.name});
        EXPECT_STREQ(
            android::CoreUtils::getDataspaceName(static_cast<android_dataspace_t>(row.value))
                .c_str(),
            row.name);
    }
    for (const names::DataspaceField& field : names::kDataspaceFields) {
        for (const names::NamedValue& row : field) {
            // Field rows hold unshifted values. With a shift of 27, for example, the value 2
            // becomes 0x10000000.
            const uint32_t bits = row.value << field.shift;
            dataspaces.push_back({bits, row.name});
            // Alone in its field, the value's composed name holds the row's.
            const std::string composed = dataspaceName(std::to_string(bits));
            // A substring is enough, since the composed name also has parts for the other fields,
            // as the three UNSPECIFIED names for 0 show.
            EXPECT_NE(composed.find(row.name), std::string::npos) << composed;
        }
    }
    const std::vector<NamedNumber> listed = namedDataspaces();
    // A fatal check, because the loop indexes both vectors by the size of one.
    ASSERT_EQ(listed.size(), dataspaces.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].bits, dataspaces[i].bits) << listed[i].name;
        EXPECT_EQ(listed[i].name, dataspaces[i].name);
        // The text needs 11 bytes: "0x", eight digits and the terminator.
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", listed[i].bits);
        EXPECT_EQ(dataspaceName(listed[i].name), hex);
    }
    EXPECT_NE(dataspaceList().find("0x08810000 HAL_DATASPACE_V0_SRGB\n"), std::string::npos);
}

// A valid code without a name still succeeds and prints an empty line. An argument that cannot be
// converted gives 1; a missing or surplus argument gives 2.
TEST(ToolNames, BinaryExitsOneOnBadInputAndTwoOnBadUsage) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"event", "3001"}, 0, "RIVO_EVENT_INFO\n"},
        {{"event", "0"}, 0, "\n"},
        {{"event", "12abc"}, 1, ""},
        {{"dataspace", "x"}, 1, ""},
        {{"fourcc", "ab"}, 1, ""},
        {{"event"}, 2, ""},
        {{"event", "--list", "5"}, 2, ""},
        {{"fourcc"}, 2, ""},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        // Some rows have a single argument, so the second is read only when it exists.
        const std::string shown = c.args.size() > 1 ? c.args[0] + " " + c.args[1] : c.args[0];
        // run() reports 127 when the binary cannot be executed and 128 plus the signal number when
        // it is killed, so neither can match an expected 0, 1 or 2.
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.out, c.out) << shown;
        // Newlines are counted, so a failure must print exactly one terminated line and a success
        // nothing.
        EXPECT_EQ(countLines(r.err), c.status == 0 ? 0u : 1u) << shown << "\n" << r.err;
    }
    const Result list = run({"dataspace", "--list"});
    EXPECT_EQ(list.status, 0);
    // Exact equality ties the binary's output to the list function, with no extra newline added.
    EXPECT_EQ(list.out, dataspaceList());
}

}  // namespace
