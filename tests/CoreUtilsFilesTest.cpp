// File-system helpers on real temporary directories.

// Large files (ftruncate past 2 GiB) and listings also on 32-bit targets.
#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif

#include <CoreUtils.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using android::CoreUtils;
using android::List;
using android::String8;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> strings(const List<String8>& list) {
    std::vector<std::string> out;
    for (const String8& s : list) out.push_back(s.c_str());
    return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A fresh directory under the temporary directory, removed with all it holds.
class CoreUtilsFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "CoreUtilsFilesXXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        mDir = tmpl;
        mSlash = mDir + "/";
        ASSERT_EQ(mDir.find(".mp4"), std::string::npos);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    std::string file(const std::string& name, size_t size = 0) {
        const std::string path = mSlash + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0) << path;
        if (fd >= 0) {
            EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
            close(fd);
        }
        return path;
    }

    // a.mp4, b.mp4, c.txt, link.mp4 -> c.txt, pipe.mp4 (a named pipe), the
    // empty directory empty.mp4 and the directory sub.mp4 holding inner.mp4.
    void populate() {
        file("a.mp4", 10);
        file("b.mp4");
        file("c.txt", 3);
        ASSERT_EQ(symlink("c.txt", (mSlash + "link.mp4").c_str()), 0);
        ASSERT_EQ(mkfifo((mSlash + "pipe.mp4").c_str(), 0644), 0);
        ASSERT_EQ(mkdir((mSlash + "empty.mp4").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((mSlash + "sub.mp4").c_str(), 0755), 0);
        file("sub.mp4/inner.mp4");
    }

    // Names in the directory, "." and ".." left out.
    std::vector<std::string> remaining(const std::string& dir) const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            names.push_back(e.path().filename().string());
        }
        return sorted(names);
    }

    std::string mDir;    // without the closing '/'
    std::string mSlash;  // with it
};

TEST_F(CoreUtilsFilesTest, ListsJoinedPathsThatContainThePatternInListingOrder) {
    populate();
    const std::vector<std::string> listed =
        strings(CoreUtils::getFilesInDir(mSlash.c_str(), ".mp4"));

    const std::vector<std::string> expected = {mSlash + "a.mp4",     mSlash + "b.mp4",
                                               mSlash + "empty.mp4", mSlash + "link.mp4",
                                               mSlash + "pipe.mp4",  mSlash + "sub.mp4"};
    EXPECT_EQ(sorted(listed), expected);
    // The listing's own order, unsorted.
    std::vector<std::string> inListingOrder;
    for (const fs::directory_entry& e : fs::directory_iterator(mSlash)) {
        const std::string path = mSlash + e.path().filename().string();
        if (path.find(".mp4") != std::string::npos) inListingOrder.push_back(path);
    }
    EXPECT_EQ(listed, inListingOrder);
}

TEST_F(CoreUtilsFilesTest, MatchesOnTheWholeJoinedPath) {
    populate();
    const std::vector<std::string> every = {
        mSlash + ".",        mSlash + "..",       mSlash + "a.mp4",
        mSlash + "b.mp4",    mSlash + "c.txt",    mSlash + "empty.mp4",
        mSlash + "link.mp4", mSlash + "pipe.mp4", mSlash + "sub.mp4"};
    const std::string base = fs::path(mDir).filename().string();
    EXPECT_EQ(sorted(strings(CoreUtils::getFilesInDir(mSlash.c_str(), ""))), every);
    EXPECT_EQ(sorted(strings(CoreUtils::getFilesInDir(mSlash.c_str(), base.c_str()))), every);
    EXPECT_EQ(strings(CoreUtils::getFilesInDir(mSlash.c_str(), ".MP4")),
              std::vector<std::string>{});
    EXPECT_EQ(strings(CoreUtils::getFilesInDir(mSlash.c_str(), "/a.mp4")),
              std::vector<std::string>{mSlash + "a.mp4"});
    // No separator is inserted: the text names a sibling path, although what
    // is listed (and what clearFilesInDir deletes) is the entry a.mp4 of mDir.
    EXPECT_EQ(strings(CoreUtils::getFilesInDir(mDir.c_str(), "a.mp4")),
              std::vector<std::string>{mDir + "a.mp4"});
}

TEST_F(CoreUtilsFilesTest, EmptyDirectoryListsOnlyDotEntriesThatMatch) {
    EXPECT_EQ(strings(CoreUtils::getFilesInDir(mSlash.c_str(), ".mp4")),
              std::vector<std::string>{});
    EXPECT_EQ(sorted(strings(CoreUtils::getFilesInDir(mSlash.c_str(), "/."))),
              (std::vector<std::string>{mSlash + ".", mSlash + ".."}));
}

TEST_F(CoreUtilsFilesTest, ClearRemovesWhatWouldBeListedAndLeavesTheRest) {
    populate();
    CoreUtils::clearFilesInDir(mSlash.c_str(), ".mp4");
    // The link went, not its target; the non-empty directory stays, whole.
    EXPECT_EQ(remaining(mDir), (std::vector<std::string>{"c.txt", "sub.mp4"}));
    EXPECT_EQ(remaining(mSlash + "sub.mp4"), std::vector<std::string>{"inner.mp4"});
}

TEST_F(CoreUtilsFilesTest, ClearWithTheEmptyPatternRemovesAllItCanAndSurvivesDotEntries) {
    populate();
    CoreUtils::clearFilesInDir(mSlash.c_str(), "");
    EXPECT_EQ(remaining(mDir), std::vector<std::string>{"sub.mp4"});
    EXPECT_TRUE(fs::is_directory(fs::path(mDir).parent_path()));
}

// Library rule: only entries of the opened directory are deleted. Without its
// closing '/' the directory text still names the directory whose entries go;
// the joined paths ("<dir>a.mp4") name siblings, which stay. A directory text
// naming a symbolic link to a directory works as the directory itself.
TEST_F(CoreUtilsFilesTest, ClearDeletesEntriesOfTheDirectoryNeverItsSiblings) {
    const struct {
        const char* dirText;  // relative to the fixture's directory
        const char* pattern;
    } cases[] = {
        {"d", ".mp4"}, {"d", ""}, {"d/", ".mp4"}, {"to-d", ".mp4"}, {"to-d/", ".mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dirText) + " pattern '" + c.pattern + "'");
        ASSERT_EQ(mkdir((mSlash + "d").c_str(), 0755), 0);
        file("d/a.mp4");
        file("d/c.txt");
        // Siblings that today's joined paths of d's entries would name:
        // "<dir>/d" + "a.mp4", + "." and + ".." with the empty pattern.
        file("da.mp4");
        file("d.");
        file("d..");
        ASSERT_EQ(symlink("d", (mSlash + "to-d").c_str()), 0);

        CoreUtils::clearFilesInDir((mSlash + c.dirText).c_str(), c.pattern);

        const bool all = c.pattern[0] == '\0';
        EXPECT_EQ(remaining(mSlash + "d"),
                  all ? std::vector<std::string>{} : std::vector<std::string>{"c.txt"});
        EXPECT_EQ(remaining(mDir), (std::vector<std::string>{"d", "d.", "d..", "da.mp4", "to-d"}));
        std::error_code ignored;
        for (const char* name : {"d", "d.", "d..", "da.mp4", "to-d"}) {
            fs::remove_all(mSlash + name, ignored);
        }
    }
}

// Library rule: the directory is opened once and its entries are deleted
// relative to it, so a directory swapped for a symbolic link to another
// directory while the call runs loses nothing of that other directory.
TEST_F(CoreUtilsFilesTest, ClearNeverDeletesThroughASymbolicLinkSwappedInDuringTheCall) {
    constexpr int kFiles = 2000;
    constexpr int kRuns = 5;
    const std::string work = mSlash + "work";
    const std::string moved = mSlash + "moved";
    const std::string victim = mSlash + "victim";
    auto makeFiles = [&](const std::string& dir) {
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        for (int i = 0; i < kFiles; ++i) {
            const std::string path = dir + "/f" + std::to_string(i) + ".mp4";
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            ASSERT_GE(fd, 0) << path;
            close(fd);
        }
    };
    int raced = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        makeFiles(work);
        makeFiles(victim);
        // The first entry the call will delete: its loss says the call runs.
        std::string first;
        for (const fs::directory_entry& e : fs::directory_iterator(work)) {
            first = e.path().string();
            break;
        }
        std::atomic<bool> swapped{false};
        std::thread swapper([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (access(first.c_str(), F_OK) == 0) {
                if (std::chrono::steady_clock::now() > deadline) return;
            }
            if (rename(work.c_str(), moved.c_str()) != 0) return;
            if (symlink("victim", work.c_str()) != 0) return;
            swapped = true;
        });
        CoreUtils::clearFilesInDir((work + "/").c_str(), ".mp4");
        swapper.join();
        if (swapped) ++raced;

        EXPECT_EQ(remaining(victim).size(), static_cast<size_t>(kFiles));
        if (swapped) {
            // The call went on deleting in the directory it opened.
            EXPECT_EQ(remaining(moved), std::vector<std::string>{});
        }

        std::error_code ignored;
        for (const std::string& dir : {work, moved, victim}) fs::remove_all(dir, ignored);
    }
    // The swap came while the call was deleting in every run that counted.
    EXPECT_GT(raced, 0);
}

// Library rule: a directory that cannot be opened has nothing to list or clear.
TEST_F(CoreUtilsFilesTest, DirectoryThatCannotBeOpenedGivesNothing) {
    populate();
    const std::string notADirectory = mSlash + "c.txt/";
    const std::string missing = mSlash + "missing/";
    for (const std::string& dir : {notADirectory, missing}) {
        SCOPED_TRACE(dir);
        EXPECT_TRUE(CoreUtils::getFilesInDir(dir.c_str(), "").empty());
        CoreUtils::clearFilesInDir(dir.c_str(), "");
    }
    EXPECT_TRUE(fs::exists(mSlash + "c.txt"));
}

TEST_F(CoreUtilsFilesTest, FileSizeOfRegularFilesOnlyAndNeverBlocks) {
    populate();
    file("thousand", 1000);
    ASSERT_EQ(symlink("thousand", (mSlash + "to-thousand").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (mSlash + "dangling").c_str()), 0);
    const struct {
        std::string path;
        int size;
    } cases[] = {
        {mSlash + "thousand", 1000},
        {mSlash + "to-thousand", 1000},
        {mSlash + "a.mp4", 10},
        {mSlash + "b.mp4", 0},
        {mSlash + "dangling", 0},
        {mSlash + "missing", 0},
        {mSlash + "sub.mp4", 0},
        {mSlash + "pipe.mp4", 0},  // Library rule: a named pipe does not block.
        {"/dev/null", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CoreUtils::getFileSize(c.path.c_str()), c.size);
    }
}

// The state letter of process `pid` ('R', 'S', ...), or 0.
char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t end = line.rfind(')');
    return end == std::string::npos || end + 2 >= line.size() ? 0 : line[end + 2];
}

// Waits up to `timeout` for the child `pid` to end; true (and reaped) if it did.
bool endedWithin(pid_t pid, std::chrono::milliseconds timeout, int* status) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Library rule: sizing a named pipe does not open it for reading, so a writer
// waiting in open() for a reader keeps waiting (and is not released only to
// die of SIGPIPE when the reader closes).
TEST_F(CoreUtilsFilesTest, FileSizeLeavesAWriterWaitingOnANamedPipe) {
    const std::string fifo = mSlash + "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        close(ready[0]);
        alarm(10);  // never outlives a broken test
        signal(SIGPIPE, SIG_DFL);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        const int fd = open(fifo.c_str(), O_WRONLY);  // waits for a reader
        if (fd < 0) _exit(2);
        _exit(write(fd, "x", 1) == 1 ? 0 : 3);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // Sleeping after the ready byte means waiting in open().
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (processState(writer) != 'S' && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(processState(writer), 'S');

    EXPECT_EQ(CoreUtils::getFileSize(fifo.c_str()), 0);

    int status = 0;
    const bool released = endedWithin(writer, std::chrono::milliseconds(300), &status);
    EXPECT_FALSE(released) << "the writer was let through; "
                           << (WIFSIGNALED(status) ? "killed by signal " : "exit status ")
                           << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
    if (released) return;
    // Let it through ourselves: it writes its byte and ends.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    pollfd readable = {reader, POLLIN, 0};
    EXPECT_EQ(poll(&readable, 1, 5000), 1);
    EXPECT_EQ(read(reader, &byte, 1), 1);
    if (!endedWithin(writer, std::chrono::seconds(5), &status)) {
        kill(writer, SIGKILL);
        waitpid(writer, &status, 0);
        ADD_FAILURE() << "the writer did not end";
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    close(reader);
}

// Library rule: a file of 2 GiB or more gives INT_MAX, never its low 32 bits.
TEST_F(CoreUtilsFilesTest, FileSizeSaturatesAtTwoGibibytes) {
    const struct {
        int64_t size;
        int expected;
    } cases[] = {
        {INT64_C(2147483647), INT_MAX},
        {INT64_C(2147483648), INT_MAX},
        {INT64_C(4294967296) + 1000, INT_MAX},  // the low 32 bits would be 1000
    };
    const std::string path = mSlash + "sparse";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const int truncated = ftruncate(fd, static_cast<off_t>(c.size));
        close(fd);
        if (truncated != 0) GTEST_SKIP() << "the file system holds no sparse file of " << c.size;
        EXPECT_EQ(CoreUtils::getFileSize(path.c_str()), c.expected);
    }
}

// Runs `check` in a child process; returns its exit status, or -1.
template <typename Check>
int inChild(Check check) {
    const pid_t pid = fork();
    if (pid == 0) _exit(check());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_F(CoreUtilsFilesTest, FileSizeOfAFileThatMayNotBeReadIsZero) {
    const std::string path = file("secret", 100);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    if (geteuid() != 0) {
        EXPECT_EQ(CoreUtils::getFileSize(path.c_str()), 0);
        return;
    }
    // Root reads every file; an unprivileged child can test it.
    constexpr int kCannotDropRoot = 77;
    ASSERT_EQ(chmod(mDir.c_str(), 0755), 0);
    const int status = inChild([&] {
        if (setgid(65534) != 0 || setuid(65534) != 0) return kCannotDropRoot;
        return CoreUtils::getFileSize(path.c_str()) == 0 ? 0 : 1;
    });
    if (status == kCannotDropRoot)
        GTEST_SKIP() << "root may read any file and cannot drop root here";
    EXPECT_EQ(status, 0);
}

TEST(CoreUtilsFdsTest, CountsTheDescriptorsOfAnotherProcess) {
    int command[2];
    int ready[2];
    ASSERT_EQ(pipe(command), 0);
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_GT(std::min({command[0], command[1], ready[0], ready[1]}), 2);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Exactly 0, 1 and 2 open: the command pipe, and the ready pipe twice.
        dup2(command[0], 0);
        dup2(ready[1], 1);
        dup2(ready[1], 2);
        closefrom(3);
        char byte = 'r';
        if (write(1, &byte, 1) != 1) _exit(1);
        _exit(read(0, &byte, 1) == 1 ? 0 : 2);
    }
    close(command[0]);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    EXPECT_EQ(CoreUtils::getNumOfOpenedFds(pid), 3);

    EXPECT_EQ(write(command[1], "q", 1), 1);
    close(command[1]);
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(CoreUtilsFdsTest, CountOfTheCallerIncludesTheListingAndFollowsOpenAndClose) {
    const int before = CoreUtils::getNumOfOpenedFds(getpid());
    EXPECT_GE(before, 4);  // 0, 1, 2 and the listing's own descriptor at least
    const int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(CoreUtils::getNumOfOpenedFds(getpid()), before + 1);
    close(fd);
    EXPECT_EQ(CoreUtils::getNumOfOpenedFds(getpid()), before);
}

// Library rule: -1 when the descriptors of the process cannot be read.
TEST(CoreUtilsFdsTest, ProcessWithoutReadableDescriptorsGivesMinusOne) {
    for (int pid : {-1, 0, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(pid);
        EXPECT_EQ(CoreUtils::getNumOfOpenedFds(pid), -1);
    }
}

}  // namespace
