#include <utils/String8.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace android {
namespace {

// Texts on both sides of the inline limit, so each behaviour is seen with
// inline and with heap storage.
const std::string kShort = "abc";
const std::string kInlineFull(String8::kInlineCapacity, 'i');
const std::string kLong(40, 'h');

std::string bytesOf(const String8& s) { return std::string(s.c_str(), s.length()); }

TEST(String8Test, PointerAndLengthKeepZeroBytes) {
    for (size_t length : {size_t{3}, size_t{40}}) {
        std::string bytes(length, 'x');
        bytes[1] = '\0';
        bytes[length - 1] = '\0';
        const String8 s(bytes.data(), length);
        EXPECT_EQ(s.length(), length);
        EXPECT_EQ(bytesOf(s), bytes);
        EXPECT_EQ(s.c_str()[length], '\0') << "terminated after the bytes";
    }
}

// Where the platform's removeAll("") never returns, the stand-in's removes
// nothing; on and past the inline limit, occurrences go left to right.
TEST(String8Test, RemoveAllOfTheEmptyTextRemovesNothing) {
    for (const std::string& text : {kShort, kLong}) {
        String8 s(text.c_str());
        EXPECT_FALSE(s.removeAll(""));
        EXPECT_EQ(bytesOf(s), text);
    }
    String8 spaced((kLong + "-" + kShort + "-").c_str());
    EXPECT_TRUE(spaced.removeAll("-"));
    EXPECT_EQ(bytesOf(spaced), kLong + kShort);
}

TEST(String8Test, AppendBothForms) {
    for (const std::string& head : {std::string(), kShort, kInlineFull, kLong}) {
        for (const std::string& tail : {kShort, kLong}) {
            String8 viaText(head.c_str());
            viaText.append(tail.c_str());
            EXPECT_EQ(bytesOf(viaText), head + tail);

            String8 viaString8(head.c_str());
            viaString8.append(String8(tail.c_str()));
            EXPECT_EQ(bytesOf(viaString8), head + tail);
        }
    }
}

TEST(String8Test, AppendOfItsOwnBytes) {
    for (const std::string& start : {kShort, kInlineFull, kLong}) {
        String8 whole(start.c_str());
        whole.append(whole);
        EXPECT_EQ(bytesOf(whole), start + start);

        String8 tail(start.c_str());
        tail.append(tail.c_str() + 1);
        EXPECT_EQ(bytesOf(tail), start + start.substr(1));
    }
}

TEST(String8Test, FormatAndAppendFormat) {
    const float widened = 0.1f;
    const String8 all = String8::format("%c %d %lld %g %s %zu", 'x', -5, -9000000000LL,
                                        static_cast<double>(widened), "str", size_t{7});
    EXPECT_STREQ(all.c_str(), "x -5 -9000000000 0.1 str 7");

    String8 s("n=");
    s.appendFormat("%d", 42);
    s.appendFormat(";%s", kLong.c_str());  // longer than the inline storage
    EXPECT_EQ(bytesOf(s), "n=42;" + kLong);

    const std::string huge(1000, 'q');  // longer than any fixed format buffer
    EXPECT_EQ(bytesOf(String8::format("[%s]", huge.c_str())), "[" + huge + "]");
}

TEST(String8Test, AppendFormatOfItsOwnBytes) {
    for (const std::string& start : {kShort, kLong, std::string(300, 'w')}) {
        String8 s(start.c_str());
        s.appendFormat("|%s", s.c_str());
        EXPECT_EQ(bytesOf(s), start + "|" + start);
    }
}

TEST(String8Test, SetToFromItsOwnBytes) {
    for (const std::string& start : {kShort, kInlineFull, kLong}) {
        String8 inner(start.c_str());
        inner.setTo(inner.c_str() + 2);
        EXPECT_EQ(bytesOf(inner), start.substr(2));

        String8 self(start.c_str());
        self.setTo(self);
        EXPECT_EQ(bytesOf(self), start);

        String8 target("x");
        target.setTo(String8(start.c_str()));
        EXPECT_EQ(bytesOf(target), start);
    }
}

TEST(String8Test, OrdersByUnsignedBytes) {
    struct Case {
        const char* lower;
        const char* higher;
    };
    const Case cases[] = {
        {"z", "\xE9"},  // 0xE9 is above 'z' as an unsigned byte
        {"a", "b"},
        {"ab", "abc"},  // a beginning comes first
        {"", "a"},
        {"Z", "a"},
        {"stream.10", "stream.9"},  // differ after the first eight bytes
        {"abcdefgh\x01", "abcdefgh\xF0"},
        {"abcdefghijklmnopq", "abcdefghijklmnopr"},
        {"abcdefgXijklmnop", "abcdefgYijkl"},  // differ inside the first eight
    };
    for (const Case& c : cases) {
        const String8 lower(c.lower), higher(c.higher);
        EXPECT_LT(lower.compare(higher), 0) << c.lower << " / " << c.higher;
        EXPECT_GT(higher.compare(lower), 0) << c.lower << " / " << c.higher;
        EXPECT_TRUE(lower < higher);
        EXPECT_FALSE(higher < lower);
        EXPECT_NE(lower, higher);
    }
    EXPECT_EQ(String8("same").compare(String8("same")), 0);
}

TEST(String8Test, CopiesAreIndependent) {
    for (const std::string& start : {kShort, kLong}) {
        const String8 original(start.c_str());
        String8 copy(original);
        String8 assigned;
        assigned = original;
        // Writing into a copy's own bytes, as a tokeniser does, leaves the
        // original alone.
        const_cast<char*>(copy.c_str())[0] = '\0';
        const_cast<char*>(assigned.c_str())[1] = '\0';
        EXPECT_EQ(bytesOf(original), start);

        String8 source(start.c_str());
        String8 moved(std::move(source));
        EXPECT_EQ(bytesOf(moved), start);
        EXPECT_TRUE(source.isEmpty());  // NOLINT: a moved-from String8 is empty
        EXPECT_STREQ(source.c_str(), "");
    }
}

}  // namespace
}  // namespace android

namespace android {
namespace {

// lockBuffer gives bytes of the string's own with its content; what is
// written there reaches no copy. unlockBuffer() takes the length of the
// terminated text in the bytes, unlockBuffer(size) exactly `size`.
TEST(String8Test, LockedBytesAreTheStringsOwn) {
    for (const std::string& text : {kShort, kInlineFull, kLong}) {
        SCOPED_TRACE(text);
        String8 s(text.c_str());
        const String8 copy(s);
        const size_t length = s.length();
        char* const bytes = s.lockBuffer(length);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(bytes, length), text);
        bytes[1] = '\0';
        EXPECT_EQ(s.unlockBuffer(length), NO_ERROR);
        EXPECT_EQ(s.length(), length);
        EXPECT_EQ(bytesOf(copy), text);
        s.lockBuffer(length);
        s.unlockBuffer();
        EXPECT_EQ(bytesOf(s), text.substr(0, 1));
    }
    // Room beyond the length keeps the content and ends where unlockBuffer says.
    String8 grown(kShort.c_str());
    char* const bytes = grown.lockBuffer(kLong.size());
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, kLong.data(), kLong.size());
    grown.unlockBuffer(kLong.size());
    EXPECT_EQ(bytesOf(grown), kLong);
}

}  // namespace
}  // namespace android
