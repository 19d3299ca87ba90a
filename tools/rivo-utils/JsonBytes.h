// The JSON form of bytes that are not UTF-8, which a JSON string cannot
// carry: the object {"base64": "<the bytes in base64>"}, standard alphabet
// with '=' padding (RFC 4648, section 4). decode --json writes it in place of
// a string value or string[] element that is not well-formed UTF-8, and for
// such a key the member {"key": {"base64": ...}} in the entry's object,
// whose member name is then only a label (see keyLabel()). encode reads the
// form back, byte for byte, wherever a string may stand in typed JSON (and
// for "prefix" in encode --lines). Well-formed UTF-8 is always written as a
// plain JSON string.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace rivo_tool {

// The one member of the bytes form, and the member of an entry that holds
// its key in that form.
constexpr char kBytesMember[] = "base64";
constexpr char kKeyMember[] = "key";

// The base64 text of `bytes`.
std::string base64Encode(std::string_view bytes);

// Decodes base64 text in the standard alphabet with its padding (a length
// that is a multiple of 4, no blanks) into `bytes`; false, with `bytes`
// unspecified, for any other text.
bool base64Decode(std::string_view text, std::string& bytes);

// `bytes` as one compact JSON value: a JSON string (as nlohmann::json's dump()
// writes it) when they are well-formed UTF-8, else the bytes form
// {"base64":"..."}. For texts beside a map's JSON, such as the "prefix" of a
// JSON line, which encode --lines reads back byte for byte.
std::string compactJsonText(std::string_view bytes);

// The member name under which decode --json writes an entry whose key is not
// UTF-8: the key as quote() shows it, without the quotes ("k\xff"), followed
// by "#2", "#3", ... when that name is in `taken`, the names of the other
// members of the same object (the UTF-8 keys and the labels given before).
// The name found is added to `taken`.
std::string keyLabel(std::string_view key, std::unordered_set<std::string>& taken);

}  // namespace rivo_tool
