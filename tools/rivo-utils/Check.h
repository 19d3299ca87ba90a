// check: what in a map text would not come back the same.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <FlattenableMap.h>
#include <utils/RefBase.h>

namespace rivo_tool {

struct Finding {
    size_t offset;        // byte offset into the whole text
    std::string key;      // the path of the entry it is in, as decode names it
                          // ("streams[1].id"); "" when it is in none
    std::string message;  // one line
    // What is read is as written all the same: a string value beginning with
    // a '[' that never closes.
    bool readAsWritten = false;
};

// Reads `text` with the library's own reader (FlattenableMap::unflatten()
// through its diagnostic observer, so entries, values, payloads and elements
// are cut exactly where the library cuts them) and reports, in offset order:
//   - a zero byte, which ends the text;
//   - text without '=' after the last entry, which is dropped;
//   - a key, or a value ended by ';', over 100000 bytes, where reading stops;
//   - a '[' whose bracket never closes;
//   - a bracket that reaches over a ';' in a value that is no map or string
//     array (a string beginning with '[' that swallowed the entries after it);
//   - a repeated key;
//   - a value text without '@', or with a type code that is none of the ten;
//   - an array payload not enclosed in "[" and "]", an array element over
//     100000 bytes or not ended by its separator or ']';
//   - a map array whose elements cannot be cut apart at its backslashes: a
//     backslash inside a closed bracket of an element (a nested map array of
//     two or more maps, a string[] element holding one), or one that does
//     not follow a complete value text (a key or string holding one);
//   - maps nested deeper than the reader goes, which are left empty;
//   - a payload that does not read as written: an int32 or int64 payload or
//     an int32[] or int64[] element that is not the decimal number it reads
//     as (no number, text after it, a saturated one, hexadecimal, octal, a
//     sign or blanks), a uint64[] element that is neither the signed nor the
//     unsigned decimal form of what it reads as, a bool payload other than
//     "true" and "false", a float payload that strtof does not take whole or
//     that is out of range; each with what it reads as;
//   - a type code that is one of the ten but not in its ten-digit decimal form;
//   - a newline (the first, with their count), which flatten() writes only
//     inside a key or a string.
// Finds nothing in a text that flatten() wrote unless one of those applies.
std::vector<Finding> checkMapText(std::string_view text);

// The map `text` reads as (what FlattenableMap::unflatten() gives) and the
// findings of checkMapText(text), from one reading.
struct CheckedRead {
    android::sp<android::FlattenableMap> map;
    std::vector<Finding> findings;
};
CheckedRead readChecked(std::string_view text);

}  // namespace rivo_tool
