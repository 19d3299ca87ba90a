// The library's log lines, caught while a subcommand runs instead of going
// straight to stderr.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rivo_tool {

// Installs the catching logger for the rest of the process.
void catchLibraryLog();

// Forgets the lines logged so far: the two functions below count and keep
// the lines from here on.
void restartLibraryLog();

// The number of lines the library has logged since catchLibraryLog() or the
// last restartLibraryLog().
size_t libraryLogCount();

// The first kKeptLines of those lines as "<tag>: <message>", each message cut
// to kKeptLength bytes (a cut one ends in "...").
constexpr size_t kKeptLines = 20;
constexpr size_t kKeptLength = 200;
const std::vector<std::string>& libraryLogLines();

// A line of the log with `tag` and `message` as libraryLogLines() keeps it
// (a null tag or message as "?" and "").
std::string keptLineText(const char* tag, const char* message);

}  // namespace rivo_tool
