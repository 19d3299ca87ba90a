/*
 * Translates between numbers and the library's names for event codes, dataspaces and FourCC codes.
 * Each lookup first tries its argument as a 32-bit number, and only a text that is none is taken
 * as a name or as four characters. Names are searched in lists built afresh from the library's
 * tables, the same lists that the --list output prints. Numbers travel as unsigned bit patterns,
 * and event codes are turned back to signed where they are printed or looked up.
 */
#include "Names.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include <CoreUtils.h>

#include "FlattenableMap/internal/ToolSeam.h"
#include "Text.h"

namespace rivo_tool {

using android::CoreUtils;
using android::String8;
namespace names = android::names;

bool readNumber32(const std::string& text, uint32_t* bits) {
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    int base = 10;
    // from_chars() takes no "0x", so the prefix is skipped by hand. At least one character must
    // follow it: a bare "0x" stays decimal, stops at the 'x' and is refused.
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint64_t magnitude = 0;
    const auto parsed = std::from_chars(p, end, magnitude, base);
    // Refuses "" and "-", a magnitude beyond 64 bits and trailing characters such as in "12a".
    // `*bits` is left unset on each false return.
    if (p == end || parsed.ec != std::errc() || parsed.ptr != end) return false;
    // A negative number may reach 2^31, a positive one 2^32 - 1. "-1" has magnitude 1 and becomes
    // 0xFFFFFFFF, while "-2147483649" is refused.
    if (negative ? magnitude > (uint64_t{1} << 31) : magnitude > 0xFFFFFFFFu) return false;
    *bits = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

namespace {

std::string hexBits(uint32_t bits) {
    char out[16];
    std::snprintf(out, sizeof out, "0x%08X", bits);
    return out;
}

std::string dataspaceOf(uint32_t bits) {
    return CoreUtils::getDataspaceName(static_cast<android_dataspace_t>(bits)).c_str();
}

std::string trimmedBlanks(const std::string& text) {
    // Only the space character is trimmed, not tabs. Once a first other character is found, the
    // search for the last one cannot fail.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<NamedNumber> namedEvents() {
    std::vector<NamedNumber> named;
    for (const names::NamedCode& row : names::kEventNames) {
        named.push_back({static_cast<uint32_t>(row.code), row.name});
    }
    return named;
}

std::vector<NamedNumber> namedDataspaces() {
    std::vector<NamedNumber> named;
    for (const names::NamedValue& row : names::kDataspaceNames) {
        named.push_back({row.value, row.name});
    }
    for (const names::DataspaceField& field : names::kDataspaceFields) {
        for (const names::NamedValue& row : field) {
            // The table holds a field's values unshifted; with a shift of 16 the value 1 becomes
            // 0x00010000, so names of different fields can be joined by OR.
            named.push_back({row.value << field.shift, row.name});
        }
    }
    return named;
}

std::string eventList() {
    std::string out;
    for (const NamedNumber& n : namedEvents()) {
        out += std::to_string(static_cast<int32_t>(n.bits)) + " " + n.name + "\n";
    }
    return out;
}

std::string dataspaceList() {
    std::string out;
    for (const NamedNumber& n : namedDataspaces()) out += hexBits(n.bits) + " " + n.name + "\n";
    return out;
}

namespace {

// "; did you mean '<name>'?" for the name of `named` nearest to `word`
// (nearestName()), or "".
std::string suggestion(const std::string& word, const std::vector<NamedNumber>& named) {
    // The pointers lead into the strings of `named`, which must stay unchanged until the nearest
    // name has been copied into the result.
    std::vector<const char*> names;
    for (const NamedNumber& n : named) names.push_back(n.name.c_str());
    const char* nearest = nearestName(word, names);
    return nearest ? std::string("; did you mean '") + nearest + "'?" : "";
}

}  // namespace

std::string eventName(const std::string& codeOrName) {
    uint32_t bits;
    if (readNumber32(codeOrName, &bits)) {
        return CoreUtils::getEventString(static_cast<int32_t>(bits));
    }
    const std::vector<NamedNumber> named = namedEvents();
    for (const NamedNumber& n : named) {
        // The name must match exactly, case included; a slip in case only yields a suggestion.
        if (n.name == codeOrName) return std::to_string(static_cast<int32_t>(n.bits));
    }
    throw InputError(quote(codeOrName) +
                     " is neither a code (a 32-bit number in decimal or 0x hexadecimal) nor the "
                     "name of one" +
                     suggestion(codeOrName, named) + " (see rivo-utils event --list)");
}

std::string dataspaceName(const std::string& valueOrName) {
    uint32_t bits;
    if (readNumber32(valueOrName, &bits)) return dataspaceOf(bits);
    const std::vector<NamedNumber> named = namedDataspaces();
    uint32_t value = 0;
    size_t start = 0;
    // The "<=" gives the text after a final '|', or an empty argument, one more round as an empty
    // name that is looked up like the others. For "A|B" the starts are 0 and 2, and 4 ends the
    // loop.
    while (start <= valueOrName.size()) {
        size_t end = valueOrName.find('|', start);
        if (end == std::string::npos) end = valueOrName.size();
        const std::string name = trimmedBlanks(valueOrName.substr(start, end - start));
        const auto found = std::find_if(named.begin(), named.end(),
                                        [&](const NamedNumber& n) { return n.name == name; });
        if (found == named.end()) {
            throw InputError(quote(name) +
                             " is neither a dataspace value (a 32-bit number in decimal or 0x "
                             "hexadecimal) nor a name of one" +
                             suggestion(name, named) + " (see rivo-utils dataspace --list)");
        }
        // Each name adds its bits, so order and repetition do not change the value. A part that is
        // a number is not read as one: only the whole argument is.
        value |= found->bits;
        start = end + 1;
    }
    return hexBits(value);
}

std::string fourccText(const std::string& codeOrText) {
    uint32_t bits;
    // Numbers win over characters: "1234" is the decimal code 1234, not the four characters '1' to
    // '4'.
    if (readNumber32(codeOrText, &bits)) {
        const String8 chars = CoreUtils::makeFourCCString(bits);
        std::string out;
        for (size_t i = 0; i < chars.length(); ++i) {
            const unsigned char c = static_cast<unsigned char>(chars.c_str()[i]);
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                // Holds the backslash, the 'x', two digits and the terminator, exactly five bytes.
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            }
        }
        return out;
    }
    // Counts bytes, so a text of four characters with a non-ASCII one among them is refused.
    if (codeOrText.size() != 4) {
        throw InputError(quote(codeOrText) + " is neither a number nor a text of four characters");
    }
    const unsigned int code = CoreUtils::makeFourCCNumber(String8(codeOrText.c_str(), 4));
    char out[32];
    std::snprintf(out, sizeof out, "0x%08X %u", code, code);
    return out;
}

}  // namespace rivo_tool
