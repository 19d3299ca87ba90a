// event, dataspace, fourcc: the library's names of numbers. The three name
// functions throw InputError for an argument they cannot read.
#pragma once

#include <cstdint>
#include <string>

namespace rivo_tool {

// Reads a 32-bit number: an optional '-', then decimal digits, or 0x / 0X
// and hexadecimal digits, nothing else. Values from 2^31 to 2^32 - 1 stand
// for the 32-bit pattern they have (0xFFFFFFFF is -1 as a signed code).
// Returns false for any other text and for values outside
// [-2^31, 2^32 - 1].
bool readNumber32(const std::string& text, uint32_t* bits);

// The name of a status, event or info code (the empty line for 0).
std::string eventName(const std::string& code);
// The name of a dataspace value.
std::string dataspaceName(const std::string& value);
// For a number: its four characters (bytes outside printable ASCII as
// \xNN). For any other text of exactly four bytes: the code, as
// "0x<8 hex digits> <decimal>".
std::string fourccText(const std::string& codeOrText);

}  // namespace rivo_tool
