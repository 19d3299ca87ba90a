// Where a subcommand's text comes from: its argument, a file or standard
// input, taken whole or one line at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rivo_tool {

// Bad usage: the subcommand ends with exit status 2 and this message as one
// line on stderr. Nothing is written to stdout.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InputSource {
    std::string argument;        // the text argument (TEXT or JSON)
    bool argumentGiven = false;  // whether it was given at all
    std::string file;            // the -f/--file argument
    bool fileGiven = false;
    // A byte every text of the subcommand holds ('=' in a map text with an
    // entry, '{' in a JSON object): an argument without it that names an
    // existing file is taken for a file name given without -f.
    char requiredByte = '=';
};

// The text of `source`: the argument itself; the file's content for -f FILE;
// all of standard input for -f -, for the argument "-" and when neither is
// given. One trailing "\n" or "\r\n" of a file or of standard input is
// dropped. Throws UsageError for an argument that holds no `requiredByte`
// and either names an existing file (the message suggests -f) or looks like
// a file name (looksLikeFileName()) and names none ("no such file"), and
// InputError when the file or standard input cannot be read.
std::string readInput(const InputSource& source);

// Whether an argument reads as a file name rather than as a text: it is not
// "-", holds no blank or control byte, and holds a '/' or ends in '.' and one
// to four letters or digits ("log.txt", "./excerpt", "/tmp/x").
bool looksLikeFileName(std::string_view argument);

// The lines of an input, read as they arrive: memory is bounded by the
// longest line (plus a 64 KiB buffer), and a line is handed out as soon as
// its "\n" has been read, without waiting for more input.
class LineReader {
public:
    // Reads the descriptor `fd`, which it closes when `owned`; `name` for
    // messages ("standard input", "\"log.txt\"").
    LineReader(int fd, bool owned, std::string name);
    // Reads the lines of `text`, kept by the reader.
    explicit LineReader(std::string text);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line, without its "\n" and a "\r" before it; a last line
    // without "\n" counts when it is not empty. Returns false at the end of
    // the input. The view stays valid until the next call. Throws InputError
    // when the input cannot be read.
    bool next(std::string_view* line);
    // The number of the line next() returned last, counted from 1.
    size_t number() const { return mNumber; }
    // Called each time before the reader waits for input (a read of the
    // descriptor), so that output can be written out first.
    void beforeWaiting(std::function<void()> call) { mBeforeWaiting = std::move(call); }

private:
    int mFd;
    bool mOwned;
    std::string mName;
    std::vector<char> mBuffer;
    size_t mStart = 0;  // the unread bytes are [mStart, mEnd)
    size_t mEnd = 0;
    size_t mScanned = 0;  // of those, [mStart, mScanned) hold no "\n"
    bool mAtEnd = false;
    size_t mNumber = 0;
    std::function<void()> mBeforeWaiting;
};

// The lines of `source` (the argument's, the file's or standard input's, as
// readInput() chooses). Throws UsageError as readInput() does, InputError
// when the file cannot be opened.
std::unique_ptr<LineReader> openLines(const InputSource& source);

// Whether `line` holds nothing but blanks and tabs.
bool isBlankLine(std::string_view line);

struct InputLine {
    size_t number;     // counted from 1
    std::string text;  // without its "\n" or "\r\n"
};

// The lines of `text` that hold anything but blanks and tabs, each with its
// line number, as a LineReader of `text` hands them out.
std::vector<InputLine> nonBlankLines(const std::string& text);

}  // namespace rivo_tool
