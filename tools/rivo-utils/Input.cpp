/*
 * Fetches a tool's input from a file, an argument or standard input, either whole through
 * readInput() or line by line through openLines() and LineReader. Both ways choose the source
 * alike: a given file wins over an argument, "-" or nothing at all means standard input, and an
 * argument that seems to be a file name is refused. LineReader keeps one buffer in which next()
 * finds lines, refilling it from its descriptor when no complete line is left.
 */
#include "Input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Text.h"

namespace rivo_tool {

namespace {

// All of `file`, which the caller opened; `name` for messages.
std::string readStream(std::FILE* file, const std::string& name) {
    std::string text;
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    // fread() returns 0 both at the end and on an error, so only ferror() tells a cut-off read
    // from a complete one.
    if (std::ferror(file)) throw InputError("cannot read " + name + ": " + std::strerror(errno));
    return text;
}

// Removes one line end at most: "a\r\n" gives "a", "a\n\n" gives "a\n", and a "\r" with no "\n"
// after it stays.
std::string withoutTrailingNewline(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') text.pop_back();
    }
    return text;
}

std::string readFile(const std::string& path) {
    if (path == "-") return readStream(stdin, "standard input");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw InputError("cannot open " + quote(path) + ": " + std::strerror(errno));
    }
    std::string text;
    try {
        text = readStream(file, quote(path));
    } catch (...) {
        // readStream() throws on a read error, and the stream has to be closed on that way out
        // too.
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    return text;
}

bool isFile(const std::string& path) {
    struct stat info;
    // Anything stat() finds that is no directory counts, so pipes and devices do as well.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool readsStandardInput(const InputSource& source) {
    return source.fileGiven ? source.file == "-" : !source.argumentGiven || source.argument == "-";
}

// Refuses an argument without `requiredByte` that is meant as a file name.
void refuseFileNameArgument(const InputSource& source) {
    const std::string& argument = source.argument;
    if (argument.find(source.requiredByte) != std::string::npos) return;
    // Asked before looksLikeFileName(), so an existing file is caught even when its name has
    // blanks or no extension.
    if (isFile(argument)) {
        throw UsageError(quote(argument) + " names a file and holds no '" + source.requiredByte +
                         "'; to read the file, give -f " + argument);
    }
    if (looksLikeFileName(argument)) {
        throw UsageError("no such file " + quote(argument) + ", and holding no '" +
                         source.requiredByte + "' it is no text to read either");
    }
}

constexpr size_t kReadSize = 1 << 16;

}  // namespace

bool looksLikeFileName(std::string_view argument) {
    if (argument.empty() || argument == "-") return false;
    for (const char ch : argument) {
        // The cast keeps bytes from 0x80 up, negative where char is signed, from being taken for
        // control characters.
        if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7F) return false;
    }
    if (argument.find('/') != std::string_view::npos) return true;
    const size_t dot = argument.rfind('.');
    // A dot at the front starts no extension, so ".txt" is not taken for a file name.
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view extension = argument.substr(dot + 1);
    // "map.json" passes with four characters, "map.jsonl" does not.
    if (extension.empty() || extension.size() > 4) return false;
    for (const char ch : extension) {
        const bool alphanumeric =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

std::string readInput(const InputSource& source) {
    if (source.fileGiven) return withoutTrailingNewline(readFile(source.file));
    if (readsStandardInput(source)) return withoutTrailingNewline(readFile("-"));
    refuseFileNameArgument(source);
    // The argument is returned as it stands; only file and standard input text loses a final
    // newline.
    return source.argument;
}

LineReader::LineReader(int fd, bool owned, std::string name)
    : mFd(fd), mOwned(owned), mName(std::move(name)), mBuffer(kReadSize) {}

// With mAtEnd set from the start, next() never gets as far as reading from the descriptor -1.
LineReader::LineReader(std::string text)
    : mFd(-1), mOwned(false), mBuffer(text.begin(), text.end()), mEnd(text.size()), mAtEnd(true) {}

LineReader::~LineReader() {
    if (mOwned) ::close(mFd);
}

// Gives the next line without its line end, or false when none is left. The view points into
// mBuffer and holds only until the following call, which may move or reallocate the bytes. Bytes
// from mStart to mScanned are known to hold no newline, so a long line that takes many reads is
// not searched again from its start.
bool LineReader::next(std::string_view* line) {
    for (;;) {
        const char* const data = mBuffer.data();
        const void* const newline =
            mScanned < mEnd ? std::memchr(data + mScanned, '\n', mEnd - mScanned) : nullptr;
        // At the end of input, leftover bytes form a last line without a newline: "a\nb" gives two
        // lines, "a\n" just one.
        if (newline != nullptr || (mAtEnd && mStart != mEnd)) {
            const size_t stop = newline != nullptr
                                    ? static_cast<size_t>(static_cast<const char*>(newline) - data)
                                    : mEnd;
            size_t length = stop - mStart;
            // A length above 0 ensures that the byte before the newline belongs to this line. A
            // last line without a newline keeps its "\r".
            if (newline != nullptr && length > 0 && data[stop - 1] == '\r') --length;
            *line = std::string_view(data + mStart, length);
            mStart = mScanned = newline != nullptr ? stop + 1 : mEnd;
            ++mNumber;
            return true;
        }
        if (mAtEnd) return false;
        mScanned = mEnd;
        // Room for a read: the unread part moves to the front, and the
        // buffer grows only when that part fills it.
        if (mStart > 0) {
            std::memmove(mBuffer.data(), data + mStart, mEnd - mStart);
            mEnd -= mStart;
            mScanned -= mStart;
            mStart = 0;
        }
        // Doubles when less than half of kReadSize is free: with 40000 unread bytes in 65536,
        // 25536 are free, so the buffer becomes 131072.
        if (mBuffer.size() - mEnd < kReadSize / 2) mBuffer.resize(mBuffer.size() * 2);
        // Runs before each refill, not again when a signal interrupts the read. The bytes have
        // already been moved, so the callback must not use the line handed out last.
        if (mBeforeWaiting) mBeforeWaiting();
        ssize_t got;
        do {
            got = ::read(mFd, mBuffer.data() + mEnd, mBuffer.size() - mEnd);
        } while (got < 0 && errno == EINTR);
        if (got < 0) throw InputError("cannot read " + mName + ": " + std::strerror(errno));
        // The loop goes round once more after this, to hand out an unfinished last line.
        if (got == 0) mAtEnd = true;
        mEnd += static_cast<size_t>(got);
    }
}

std::unique_ptr<LineReader> openLines(const InputSource& source) {
    if (readsStandardInput(source)) {
        // Not owned, so descriptor 0 stays open when the reader is destroyed.
        return std::make_unique<LineReader>(0, false, "standard input");
    }
    if (!source.fileGiven) {
        refuseFileNameArgument(source);
        return std::make_unique<LineReader>(source.argument);
    }
    const int fd = ::open(source.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw InputError("cannot open " + quote(source.file) + ": " + std::strerror(errno));
    }
    // From here the reader owns the descriptor and closes it in its destructor.
    return std::make_unique<LineReader>(fd, true, quote(source.file));
}

bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::vector<InputLine> nonBlankLines(const std::string& text) {
    std::vector<InputLine> lines;
    LineReader reader(text);
    std::string_view line;
    while (reader.next(&line)) {
        if (!isBlankLine(line)) lines.push_back({reader.number(), std::string(line)});
    }
    return lines;
}

}  // namespace rivo_tool
