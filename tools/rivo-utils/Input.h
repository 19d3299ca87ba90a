// Where a subcommand's text comes from: its argument, a file or standard
// input, taken whole or one line at a time.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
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
// dropped. Throws UsageError when the argument holds no `requiredByte`, is
// not empty and names an existing file (the message suggests -f), and
// InputError when the file or standard input cannot be read.
std::string readInput(const InputSource& source);

struct InputLine {
    size_t number;     // counted from 1
    std::string text;  // without its "\n" or "\r\n"
};

// The lines of `text` that hold anything but blanks and tabs, each with its
// line number. A line ends at "\n"; a "\r" before it is dropped.
std::vector<InputLine> nonBlankLines(const std::string& text);

}  // namespace rivo_tool
