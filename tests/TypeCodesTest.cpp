// The type code of a value text: readTypeCodeAndId(), which takes the type
// from the row that recognised a code's text, against readTypeCode() and
// findTypeId(), on the texts every writer writes and on texts around them.
// Each text is a heap block of its own that ends where the text ends, so
// that a read past either end shows under AddressSanitizer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExactBlock.h"
#include "FlattenableMap/internal/TypeCodes.h"

namespace android {
namespace maptext {
namespace {

std::vector<std::string> valueTexts() {
    std::vector<std::string> texts = {
        "",   "@",           "1",    "1@",           "@1",           "1@5",
        "@@", "@1234567890", "1@-1", "x@0x7fffffff", "@19866210440", "@2147483648"};
    for (const TypeInfo& type : kTypes) {
        const std::string code(type.text.bytes, sizeof type.text.bytes);
        const std::string digits = code.substr(1);
        for (const char* payload : {"", "1", "x@", "[a,b]"}) {
            texts.push_back(payload + code);
            texts.push_back(payload + code + "x");
            texts.push_back(payload + code + " ");
            texts.push_back(payload + code.substr(0, code.size() - 1));
            texts.push_back(std::string(payload) + "@ " + digits);
            texts.push_back(std::string(payload) + "@+" + digits);
            texts.push_back(std::string(payload) + "@0" + digits);
        }
        // The code's last four bytes with any other beginning.
        texts.push_back("@0000000" + digits.substr(digits.size() - 4));
        texts.push_back("#" + digits);
    }
    return texts;
}

TEST(TypeCodesTest, TheRecognisedRowGivesTheCodeAndTypeOfTheLookup) {
    for (const std::string& text : valueTexts()) {
        SCOPED_TRACE("\"" + text + "\"");
        const rivo_test::ExactBlock block(text);
        const char* const begin = block.begin();
        const char* const end = block.end();

        const TypeCodeReading want = readTypeCode(begin, end);
        TypeId wantId = TypeId::kInt32;
        const bool wantKnown = findTypeId(want.code, &wantId);

        TypeCodeReading got{};
        TypeId gotId = TypeId::kInt32;
        const bool gotKnown = readTypeCodeAndId(begin, end, &got, &gotId);
        EXPECT_EQ(got.at, want.at);
        EXPECT_EQ(got.code, want.code);
        EXPECT_EQ(got.whole, want.whole);
        EXPECT_EQ(gotKnown, wantKnown);
        if (wantKnown) {
            EXPECT_EQ(gotId, wantId);
        }
    }
}

}  // namespace
}  // namespace maptext
}  // namespace android
