// The API that the stand-in for the platform types and the platform's own
// types have in common, and how they behave where that matters to callers.
//
// This one source is built against the stand-in with RIVO_PLATFORM_API_ONLY,
// which hides the stand-in's host additions, and, with
// RIVO_UTILS_PLATFORM=system, against the platform's own headers and
// libraries. So code that uses only what is used here compiles against both,
// and the behaviour checked here is the same in both.
#include <sys/types.h>
#include <cstdarg>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <android/log.h>
#include <log/log.h>
#include <system/graphics.h>
#include <utils/Errors.h>
#include <utils/KeyedVector.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String16.h>
#include <utils/String8.h>
#include <utils/StrongPointer.h>

#include "CHeaders.h"

namespace android {
namespace {

std::string bytesOf(const String8& s) { return std::string(s.string(), s.length()); }
String8 s8(const std::string& bytes) { return String8(bytes.data(), bytes.size()); }

// String8 converts to const char* implicitly and is made from one only
// explicitly; it is not made from a String16 implicitly.
static_assert(std::is_convertible<String8, const char*>::value, "");
static_assert(!std::is_convertible<const char*, String8>::value, "");
static_assert(std::is_constructible<String8, const char*>::value, "");
static_assert(!std::is_convertible<String16, String8>::value, "");

// find() reads the string as a C text from `start`: up to the next zero byte.
// Nothing is found at or after length(), not even the empty text.
TEST(CommonApiTest, String8FindStopsAtAZeroByte) {
    const struct {
        std::string text;
        const char* needle;
        size_t start;
        ssize_t expected;
    } cases[] = {
        {"abcabc", "bc", 0, 1},
        {"abcabc", "bc", 2, 4},
        {"abcabc", "abc", 1, 3},
        {"aaa", "aa", 1, 1},
        {"abcabc", "x", 0, -1},
        {"abc", "bcd", 0, -1},  // the needle runs past the end
        {"abc", "c", 3, -1},    // start at the end
        {"abc", "a", 4, -1},    // start past the end
        {"abc", "", 0, 0},      // the empty text is found at start...
        {"abc", "", 2, 2},
        {"abc", "", 3, -1},  // ...below length() only
        {"abc", "", 4, -1},
        {"", "", 0, -1},
        {"", "a", 0, -1},
        {std::string("12\0x5", 5), "x", 0, -1},  // the text ends at its zero byte
        {std::string("a\0bx", 4), "x", 2, 3},    // read from `start` on
        {std::string("a\0bx", 4), "", 1, 1},
        {std::string("ab\0", 3), "b", 0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s8(c.text).find(c.needle, c.start), c.expected)
            << '"' << c.text << "\".find(\"" << c.needle << "\", " << c.start << ")";
    }
    EXPECT_TRUE(String8("abc").contains("bc"));
    EXPECT_FALSE(String8("abc").contains("x"));
    EXPECT_FALSE(String8().contains(""));
    EXPECT_FALSE(s8(std::string("a\0bc", 4)).contains("bc"));
}

TEST(CommonApiTest, String8ConversionAndConcatenation) {
    const String8 text("key");
    const char* const viewed = text;  // operator const char*
    EXPECT_EQ(viewed, text.string());
    EXPECT_STREQ(static_cast<const char*>(text), "key");

    EXPECT_EQ(bytesOf(text + "=" + String8("v")), "key=v");
    String8 sum("a");
    sum += "b";
    sum += String8("c");
    EXPECT_EQ(bytesOf(sum), "abc");
    // A String8 operand is added whole, zero bytes included.
    EXPECT_EQ(bytesOf(s8(std::string("a\0", 2)) + s8(std::string("b\0c", 3))),
              std::string("a\0b\0c", 5));
    String8 grown = s8(std::string("x\0", 2));
    grown += s8(std::string("\0y", 2));
    EXPECT_EQ(bytesOf(grown), std::string("x\0\0y", 4));
}

TEST(CommonApiTest, String8EditsInPlace) {
    String8 cased("Mixed Case 9\xC3\x89");
    cased.toLower();
    EXPECT_EQ(bytesOf(cased), "mixed case 9\xC3\x89");  // ASCII letters only
    cased.toUpper();
    EXPECT_EQ(bytesOf(cased), "MIXED CASE 9\xC3\x89");
    String8 zeroes = s8(std::string("a\0b", 3));
    zeroes.toUpper();
    EXPECT_EQ(bytesOf(zeroes), std::string("A\0B", 3));  // over all bytes

    String8 dashed("-a--b-");
    EXPECT_TRUE(dashed.removeAll("-"));
    EXPECT_EQ(bytesOf(dashed), "ab");
    EXPECT_FALSE(dashed.removeAll("-"));
    String8 pairs("aaaaa");
    EXPECT_TRUE(pairs.removeAll("aa"));
    EXPECT_EQ(bytesOf(pairs), "a");
    String8 cut = s8(std::string("a-\0-", 4));
    EXPECT_TRUE(cut.removeAll("-"));  // none past the zero byte
    EXPECT_EQ(bytesOf(cut), std::string("a\0-", 3));

    String8 buffer("abc");
    char* const bytes = buffer.lockBuffer(5);
    std::memcpy(bytes, "wxyz", 5);
    buffer.unlockBuffer();
    EXPECT_EQ(bytesOf(buffer), "wxyz");
    EXPECT_EQ(buffer.unlockBuffer(2), OK);
    EXPECT_EQ(bytesOf(buffer), "wx");

    String8 built;
    EXPECT_EQ(built.setTo("ab", 1), OK);
    EXPECT_EQ(built.append("b"), OK);
    EXPECT_EQ(built.append(String8("c")), OK);
    EXPECT_EQ(built.appendFormat("%d%s%lld%g", 1, "s", 2LL, 0.5), OK);
    EXPECT_EQ(bytesOf(built), "abc1s20.5");
    EXPECT_EQ(bytesOf(String8::format("%c=%zu", 'n', size_t{3})), "n=3");
    built.setTo(String8("z"));
    EXPECT_EQ(built.length(), 1u);
    EXPECT_EQ(built.size(), 1u);
    EXPECT_EQ(built.bytes(), 1u);
    EXPECT_FALSE(built.isEmpty());
    built.clear();
    EXPECT_TRUE(built.isEmpty());
}

TEST(CommonApiTest, String8OrderAndString16) {
    EXPECT_LT(String8("B"), String8("a"));
    EXPECT_LT(String8("a"), String8("ab"));
    EXPECT_LT(String8("a").compare(String8("\xE9")), 0);  // unsigned bytes
    EXPECT_TRUE(String8("a") == String8("a"));
    EXPECT_TRUE(String8("a") != String8("b"));
    EXPECT_TRUE(String8("a") == "a");

    const String16 wide("h\xC3\xA9llo");
    EXPECT_EQ(wide.size(), 5u);
    EXPECT_EQ(strcmp16(wide.string(), u"h\u00e9llo"), 0);
    EXPECT_EQ(bytesOf(String8(wide)), "h\xC3\xA9llo");
    EXPECT_TRUE(String16(String8("x")) == String16(u"x"));
    String16 copy;
    copy.setTo(wide);
    EXPECT_TRUE(copy == wide);
    EXPECT_EQ(String16("ab", 1).size(), 1u);
}

TEST(CommonApiTest, ListAndKeyedVector) {
    List<int> list;
    list.push_back(2);
    list.push_front(1);
    list.insert(list.end(), 4);
    List<int>::iterator three = list.insert(--list.end(), 3);
    EXPECT_EQ(*three, 3);
    EXPECT_EQ(list.size(), 4u);
    List<int> copy(list);
    std::vector<int> backwards;
    for (List<int>::iterator it = copy.end(); it != copy.begin();) backwards.push_back(*--it);
    EXPECT_EQ(backwards, (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(*list.erase(list.begin()), 2);
    List<int>::iterator last = list.erase(list.begin(), --list.end());
    EXPECT_EQ(*last, 4);
    EXPECT_EQ(list.size(), 1u);
    const List<int>& readOnly = list;
    int sum = 0;
    for (List<int>::const_iterator it = readOnly.begin(); it != readOnly.end(); ++it) sum += *it;
    EXPECT_EQ(sum, 4);
    list.clear();
    EXPECT_TRUE(list.empty());
    copy = list;
    EXPECT_TRUE(copy.empty());

    KeyedVector<String8, int> keyed;
    EXPECT_TRUE(keyed.isEmpty());
    keyed.add(String8("b"), 2);
    keyed.add(String8("a"), 1);
    keyed.replaceValueFor(String8("c"), 3);
    keyed.add(String8("c"), 30);  // replaces
    ASSERT_EQ(keyed.size(), 3u);
    EXPECT_EQ(bytesOf(keyed.keyAt(0)), "a");
    EXPECT_EQ(keyed.valueAt(2), 30);
    EXPECT_EQ(keyed.indexOfKey(String8("b")), 1);
    EXPECT_LT(keyed.indexOfKey(String8("z")), 0);
    EXPECT_EQ(keyed.valueFor(String8("a")), 1);
    keyed.editValueAt(0) = 10;
    keyed.editValueFor(String8("b")) = 20;
    EXPECT_EQ(keyed.replaceValueAt(2, 300), 2);
    EXPECT_EQ(keyed.valueAt(0) + keyed.valueAt(1) + keyed.valueAt(2), 330);
    EXPECT_EQ(keyed.removeItem(String8("a")), 0);
    EXPECT_LT(keyed.removeItem(String8("a")), 0);
    EXPECT_EQ(keyed.removeItemsAt(0, 1), 0);
    EXPECT_EQ(keyed.size(), 1u);
    keyed.setCapacity(8);
    EXPECT_GE(keyed.capacity(), 8u);
    keyed.clear();
    EXPECT_TRUE(keyed.isEmpty());
}

class Counted : public RefBase {
public:
    explicit Counted(int* alive) : mAlive(alive) { ++*mAlive; }
    ~Counted() override { --*mAlive; }

private:
    int* mAlive;
};
class DerivedCounted : public Counted {
public:
    using Counted::Counted;
};

TEST(CommonApiTest, StrongPointers) {
    int alive = 0;
    {
        sp<Counted> first = new Counted(&alive);
        sp<Counted> second(first);
        EXPECT_EQ(first->getStrongCount(), 2);
        sp<Counted> moved(std::move(second));
        EXPECT_TRUE(second == nullptr);
        EXPECT_TRUE(moved == first);
        EXPECT_TRUE(moved == first.get());
        sp<Counted> derived = sp<DerivedCounted>(new DerivedCounted(&alive));
        EXPECT_TRUE(derived != first);
        EXPECT_EQ(alive, 2);
        derived.clear();
        EXPECT_EQ(alive, 1);
        moved = nullptr;
        EXPECT_EQ((*first).getStrongCount(), 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(CommonApiTest, StatusCodesLogAndCHeaders) {
    EXPECT_EQ(OK, 0);
    EXPECT_EQ(NO_ERROR, 0);
    EXPECT_EQ(BAD_VALUE, -22);
    EXPECT_EQ(NO_MEMORY, -12);
    EXPECT_EQ(NAME_NOT_FOUND, -2);
    status_t status = UNKNOWN_ERROR;
    EXPECT_LT(status, 0);

    EXPECT_EQ(rivo_c_headers_srgb(0), static_cast<uint32_t>(HAL_DATASPACE_V0_SRGB));
    EXPECT_EQ(static_cast<uint32_t>(HAL_DATASPACE_V0_SRGB), 0x08810000u);
    android_dataspace_t dataspace = HAL_DATASPACE_V0_BT709;
    EXPECT_EQ(dataspace & HAL_DATASPACE_STANDARD_MASK, HAL_DATASPACE_STANDARD_BT709);

    // Compiled, not written: the conditions are false.
    ALOGW_IF(status == OK, "never %d", 1);
    ALOGE_IF(status == OK, "never");
    LOG_ALWAYS_FATAL_IF(status == OK, "never");
    void (*assertion)(const char*, const char*, const char*, ...) = &__android_log_assert;
    int (*print)(int, const char*, const char*, ...) = &__android_log_print;
    int (*vprint)(int, const char*, const char*, va_list) = &__android_log_vprint;
    int (*write)(int, const char*, const char*) = &__android_log_write;
    EXPECT_NE(assertion, nullptr);
    EXPECT_NE(vprint, nullptr);
    EXPECT_NE(print, nullptr);
    EXPECT_NE(write, nullptr);
    EXPECT_EQ(ANDROID_LOG_WARN, 5);
    EXPECT_EQ(ANDROID_LOG_ERROR, 6);
    EXPECT_EQ(ANDROID_LOG_FATAL, 7);
}

}  // namespace
}  // namespace android
