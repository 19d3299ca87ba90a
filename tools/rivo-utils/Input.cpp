/*
 * Fetches a subcommand's text and cuts text into numbered lines. readInput picks the source, an
 * explicit file winning over the argument, and strips one line end from what a stream gave, while
 * an argument comes back unchanged. Failed reads become InputError with the system's reason.
 */
#include "Input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "Text.h"

namespace rivo_tool {

namespace {

// All of `file`, which the caller opened; `name` for messages.
std::string readStream(std::FILE* file, const std::string& name) {
    std::string text;
    char buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    // fread returns 0 at the end and on an error alike, so only ferror tells a complete text from
    // a cut one.
    if (std::ferror(file)) throw InputError("cannot read " + name + ": " + std::strerror(errno));
    return text;
}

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
    // readStream may throw, and a plain FILE pointer has no owner to close it.
    try {
        text = readStream(file, quote(path));
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    return text;
}

bool isFile(const std::string& path) {
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

std::string readInput(const InputSource& source) {
    if (source.fileGiven) return withoutTrailingNewline(readFile(source.file));
    if (!source.argumentGiven || source.argument == "-") {
        return withoutTrailingNewline(readFile("-"));
    }
    // An argument that holds the byte is text even when a file has that very name.
    if (source.argument.find(source.requiredByte) == std::string::npos && isFile(source.argument)) {
        throw UsageError(quote(source.argument) + " names a file and holds no '" +
                         source.requiredByte + "'; to read the file, give -f " + source.argument);
    }
    return source.argument;
}

std::vector<InputLine> nonBlankLines(const std::string& text) {
    std::vector<InputLine> lines;
    size_t number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++number;
        size_t stop = end;
        if (stop > start && text[stop - 1] == '\r') --stop;
        // The search may run past this line, so a hit at or after stop, or npos, means blank: for
        // "  \r\n" it finds the '\r' at 2, which equals stop.
        if (text.find_first_not_of(" \t", start) < stop) {
            lines.push_back({number, text.substr(start, stop - start)});
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace rivo_tool
