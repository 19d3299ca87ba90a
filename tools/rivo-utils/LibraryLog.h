// The library's log lines while the tool runs: kept off stderr (what a read
// or set() did, the tool learns from the library's records, Outcome.h), and
// quoted in the form of one line when a message names one.
#pragma once

#include <cstddef>
#include <string>

namespace rivo_tool {

// Installs, for the rest of the process, a logger that drops the library's
// lines.
void catchLibraryLog();

// A line of the library's log with the message `message` (a terminated
// text), as the tool quotes it: "<tag>: <message>", the library's tag, the
// message cut to kKeptLength bytes (a cut one ends in "...") and its control
// characters made spaces.
constexpr size_t kKeptLength = 200;
std::string quotedLibraryLine(const char* message);

}  // namespace rivo_tool
