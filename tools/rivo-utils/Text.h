// Helpers the subcommands share: the type names, the way keys and strings
// are shown, UTF-8 validation and reading the input text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <utils/String8.h>

#include "FlattenableMap/internal/ToolSeam.h"

namespace rivo_tool {

// The library's type identity: a switch over it names every row of the
// type table, so a type the tool does not handle fails its build.
using TypeId = android::maptext::TypeId;

// Bad input: the subcommand ends with exit status 1 and this message as one
// line on stderr. Nothing is written to stdout.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The tool's name of a type code ("int32", "int64", "float", "bool",
// "string", "int32[]", "int64[]", "uint64[]", "string[]", "map[]": the
// library's type table, FlattenableMap/internal/TypeCodes.h), or null for a
// code that is none of the ten.
const char* typeName(int32_t code);
// The type code of one of those names, or 0 for any other text.
int32_t typeCode(std::string_view name);
// The type of the code `code`, one of the ten (every value the library
// reads or stores has one); throws std::logic_error for any other code.
TypeId typeIdOf(int32_t code);

// Offset of the first byte of `text` that is not part of well-formed UTF-8
// (overlong forms, surrogates and code points above U+10FFFF count as
// malformed), or text.size() when all of it is well formed.
size_t firstInvalidUtf8(std::string_view text);

// `text` in double quotes: '"' and '\' as \" and \\, newline, carriage
// return and tab as \n \r \t, other bytes below 0x20, 0x7F and every byte
// outside well-formed UTF-8 as \xNN. Well-formed UTF-8 stays as it is.
std::string quote(std::string_view text);

// Reads a text that quote() wrote at the start of `text`: the bytes it
// stands for go to `*bytes`. Returns the length of the quoted text, or 0
// when `text` does not start with one (no '"', an unknown escape, no
// closing '"').
size_t unquote(std::string_view text, std::string* bytes);

// A key as the tree and the messages show it: bare when it is not empty,
// is well-formed UTF-8 and holds no control byte, blank, '"', '\' or ':';
// quote() otherwise.
std::string displayKey(std::string_view key);

// The bytes of `text`, zero bytes included.
std::string bytesOf(const android::String8& text);

// How messages name entries: the path of the entry `key` in the map at
// `parent` ("" for the map of the whole text) is the key as displayKey()
// shows it, after `parent` and '.' when there is one: "fps", "streams[1].id".
std::string entryPath(const std::string& parent, std::string_view key);
// The path of the map at `index` (from 0) of the map array at `path`: "streams[1]".
std::string elementPath(const std::string& path, size_t index);

// Of `names`, the one that the fewest single-byte edits (insertion,
// deletion, change, exchange of two neighbours) turn into `word`, when it
// takes at most two and fewer than the name's length; otherwise null. ASCII
// letters count the same in either case.
const char* nearestName(std::string_view word, const std::vector<const char*>& names);

}  // namespace rivo_tool
