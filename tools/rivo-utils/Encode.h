// encode: typed or plain JSON to a map text.
#pragma once

#include <cstdio>
#include <string>

#include "JsonDocument.h"

namespace rivo_tool {

// Builds a map from the JSON object `json` and returns its map text and a
// newline. The text is read back first; a map that would not come back the
// same (every value compared by type and payload, floats as the text writes
// them, nested maps recursively) throws InputError naming the first key that
// differs and why. Time and memory are linear in the size of `json`, which
// is released once parsed: the parsed document takes about as much as the
// JSON that decode --json writes (1.5 times its --compact JSON), and beside
// it only the text and the values of one chunk of entries are held, never
// the whole map (but for JSON that repeats a member, or that encode refuses).
//
// Each member is one entry; of a repeated member the last value counts. A
// member whose value is an object of the two members "type" (one of the ten
// type names) and "value", and optionally "key", is typed; any other member
// is plain and its type is inferred: booleans to bool, strings to string,
// integers to int32 when they fit and to int64 otherwise, other numbers to
// float, arrays by their elements (int32[] when every integer fits, else
// int64[], else uint64[]; string[]; map[] for objects).
// Integers may also be given as decimal strings in typed entries, floats as
// any text strtof reads whole ("inf", "-nan", ...). An empty array needs the
// typed form. In typed entries a string value or string[] element may be
// given in the bytes form {"base64": ...} (JsonBytes.h), and "key", a string
// or the bytes form, gives the entry's key in place of the member's name.
// Numbers are read from their own digits: integers exactly, floats by strtof.
//
// Throws InputError, naming the key, for text that is no JSON, a key that
// holds '=', ';', '@' or a zero byte, a string value that holds '=', ';' or
// a zero byte (a string[] element: a zero byte), a number outside its type's
// range (an integer literal beyond 64 bits is outside every integer type; a
// number beyond the largest float outside the float range), a value whose
// type cannot be inferred, and a map with entries nested
// FlattenableMap::kMaxNestingDepth map arrays deep (the reader leaves it
// empty).
std::string encodeJson(std::string json);

// The map text, without a newline, of the object `object`, as encodeJson()
// makes it; throws InputError as encodeJson() does (also when `object` is no
// object). `room` bytes are reserved for the text at once: the size of the
// JSON, which is longer than the text of the map it types, spares the
// copies of a growing text (pages not written to take no memory).
std::string encodeMapJson(const JsonDocument::Value& object, size_t room = 0);

// One line of encode --lines: a JSON object that is either a map's object
// (as above), or a wrapper {"map": <a map's object>} with optionally
// "prefix" (a string, or the bytes form) and "line" (a number), as
// decode --lines --json writes them. Returns the prefix, the map text and a
// newline. An object is a wrapper when it has a member "map" whose value is
// an object but no typed entry, and no members but "map", "prefix" and
// "line" (no map's object has such a member: an object is a member's value
// only as a typed entry). Throws InputError as encodeJson() does, and for a
// "prefix" that is neither string nor bytes form, a "line" that is no number,
// or a prefix holding a newline.
std::string encodeLine(const std::string& json);

// encode --lines: reads JSON lines from `in` until its end, and writes to
// `out` the result of encodeLine() for each line that is not blank (only
// blanks, tabs, a "\r" before the "\n"), flushing it before the next line is
// read. A line that encodeLine() refuses writes nothing to `out` and one
// line to `err`: "rivo-utils encode: line <N>: <message>", N counted from 1
// (with " (log line <L>)" after N when its "line" member gives L). Returns
// the number of lines refused. Throws InputError when `in` cannot be read or
// `out` written.
size_t encodeLines(std::FILE* in, std::FILE* out, std::FILE* err);

}  // namespace rivo_tool
