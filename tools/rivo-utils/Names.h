// event, dataspace, fourcc: the library's names of numbers. The three name
// functions throw InputError for an argument they cannot read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rivo_tool {

// Reads a 32-bit number: an optional '-', then decimal digits, or 0x / 0X
// and hexadecimal digits, nothing else. Values from 2^31 to 2^32 - 1 stand
// for the 32-bit pattern they have (0xFFFFFFFF is -1 as a signed code).
// Returns false for any other text and for values outside
// [-2^31, 2^32 - 1].
bool readNumber32(const std::string& text, uint32_t* bits);

// The name of a status, event or info code (the empty line for 0), or, for
// any text that is no number, the code that has this name of its own (in
// decimal).
std::string eventName(const std::string& codeOrName);
// The name of a dataspace value, or, for any text that is no number, the
// value (as 0x and eight hexadecimal digits) of a name of its own, of a
// field name, or of field names joined by '|' (blanks around '|' allowed).
std::string dataspaceName(const std::string& valueOrName);

struct NamedNumber {
    uint32_t bits;
    std::string name;
};
// The codes that have a name of their own, in ascending order of the code:
// the library's table of them.
std::vector<NamedNumber> namedEvents();
// The dataspace values that have a name of their own, then the names of the
// standard, transfer and range fields with their field bits; each in
// ascending order: the library's tables of them.
std::vector<NamedNumber> namedDataspaces();
// One "<code> <name>" line per named event (code in decimal) or dataspace
// (0x and eight hexadecimal digits).
std::string eventList();
std::string dataspaceList();
// For a number: its four characters (bytes outside printable ASCII as
// \xNN). For any other text of exactly four bytes: the code, as
// "0x<8 hex digits> <decimal>".
std::string fourccText(const std::string& codeOrText);

}  // namespace rivo_tool
