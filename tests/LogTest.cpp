/*
 * Checks the logging functions through an installed logger and through the text on stderr. The
 * LogTest fixture installs capture() before each test; it copies each message into the static
 * sLines, which the test reads after printing. A null logger brings back the default one, both in
 * TearDown() and where a test wants the stderr line itself. The death tests use no fixture, so the
 * default logger writes the text that they match.
 */
#include <android/log.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Owns copies of the text, so a message can be examined after the logging call has returned.
struct Captured {
    size_t structSize;
    int priority;
    std::string tag;
    std::string message;
};

// Installs a logger that records every message for the length of a test.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // sLines is static and outlives each fixture object, so lines from an earlier test have to
        // be removed first.
        sLines.clear();
        __android_log_set_logger(&capture);
    }
    void TearDown() override { __android_log_set_logger(nullptr); }

    // Static because the logger is a plain function pointer with no object to go with it. Null
    // text is recorded as "<null>", since a std::string can't be built from a null pointer.
    static void capture(const __android_log_message* m) {
        sLines.push_back({m->struct_size, m->priority, m->tag != nullptr ? m->tag : "<null>",
                          m->message != nullptr ? m->message : "<null>"});
    }
    static std::vector<Captured> sLines;
};

std::vector<Captured> LogTest::sLines;

TEST_F(LogTest, InstalledLoggerReceivesPriorityTagAndMessage) {
    const int n = __android_log_print(ANDROID_LOG_WARN, "FlattenableMap", "key %s: %zu bytes", "k",
                                      size_t{100001});
    // The pieces join without separators: "v", "-1", "1099511627776" (2 to the power 40) and
    // "2.5".
    __android_log_print(ANDROID_LOG_ERROR, "FlattenableMap", "%c%d%lld%g", 'v', -1, 1LL << 40,
                        static_cast<double>(2.5f));
    ASSERT_EQ(sLines.size(), 2u);
    EXPECT_EQ(sLines[0].structSize, sizeof(__android_log_message));
    EXPECT_EQ(sLines[0].priority, 5);
    EXPECT_EQ(sLines[0].tag, "FlattenableMap");
    EXPECT_EQ(sLines[0].message, "key k: 100001 bytes");
    // The result is the length of the message without tag or priority, 19 here.
    EXPECT_EQ(n, static_cast<int>(sLines[0].message.size()));
    EXPECT_EQ(sLines[1].priority, 6);
    EXPECT_EQ(sLines[1].message, "v-110995116277762.5");
}

TEST_F(LogTest, LongMessageIsCutTo4068Bytes) {
    std::string text(10 * 1024, 'x');
    // Every 97th character is changed, so a message taken from the wrong offset would differ from
    // the expected prefix even though its length is right.
    for (size_t i = 0; i < text.size(); i += 97) text[i] = static_cast<char>('a' + i % 26);
    const int n = __android_log_print(ANDROID_LOG_ERROR, "FlattenableMap", "%s", text.c_str());
    ASSERT_EQ(sLines.size(), 1u);
    EXPECT_EQ(sLines[0].message.size(), 4068u);
    EXPECT_EQ(sLines[0].message, text.substr(0, 4068));
    // The result counts the characters kept, not the 10240 that were asked for.
    EXPECT_EQ(n, 4068);
}

TEST_F(LogTest, DefaultLoggerWritesOneLineToStderr) {
    __android_log_set_logger(nullptr);  // back to the default
    struct Case {
        int priority;
        const char* line;
    };
    const Case cases[] = {
        {ANDROID_LOG_VERBOSE, "V FlattenableMap: text 7\n"},
        {ANDROID_LOG_DEBUG, "D FlattenableMap: text 7\n"},
        {ANDROID_LOG_INFO, "I FlattenableMap: text 7\n"},
        {ANDROID_LOG_WARN, "W FlattenableMap: text 7\n"},
        {ANDROID_LOG_ERROR, "E FlattenableMap: text 7\n"},
        {ANDROID_LOG_FATAL, "F FlattenableMap: text 7\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        __android_log_print(c.priority, "FlattenableMap", "text %d", 7);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    }
    // The default logger took the place of capture(), so nothing was recorded.
    EXPECT_TRUE(sLines.empty());

    // A long tag beside a message of the longest length still gives the
    // whole line.
    const std::string tag(300, 't');
    // The whole line is 2 + 300 + 2 + 4068 + 1 = 4373 bytes, so a line buffer sized for the
    // message alone would cut it.
    const std::string message(4068, 'm');
    ::testing::internal::CaptureStderr();
    __android_log_print(ANDROID_LOG_WARN, tag.c_str(), "%s", message.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "W " + tag + ": " + message + "\n");
}

TEST(LogDeathTest, AssertWritesItsMessageAndEnds) {
    // The call runs in a child process, as it ends by SIGABRT. The last argument is a regular
    // expression, hence the escaped dots and parentheses.
    EXPECT_EXIT(
        __android_log_assert("size > 0", "FlattenableMap", "%s:%d CHECK(%s) failed.",
                             "common/utils/FlattenableMap.cpp", 12, "size > 0"),
        ::testing::KilledBySignal(SIGABRT),
        "F FlattenableMap: common/utils/FlattenableMap\\.cpp:12 CHECK\\(size > 0\\) failed\\.");
    // With no format, the text of the condition has to appear in the message instead.
    EXPECT_EXIT(__android_log_assert("size > 0", "FlattenableMap", nullptr),
                ::testing::KilledBySignal(SIGABRT), "F FlattenableMap: .*size > 0");
}

}  // namespace
