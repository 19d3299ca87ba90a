#include "Names.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include <CoreUtils.h>

#include "Text.h"

namespace rivo_tool {

using android::CoreUtils;
using android::String8;

bool readNumber32(const std::string& text, uint32_t* bits) {
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    int base = 10;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint64_t magnitude = 0;
    const auto parsed = std::from_chars(p, end, magnitude, base);
    if (p == end || parsed.ec != std::errc() || parsed.ptr != end) return false;
    if (negative ? magnitude > (uint64_t{1} << 31) : magnitude > 0xFFFFFFFFu) return false;
    *bits = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

namespace {

constexpr int32_t kFirstProbedEvent = -65536;
constexpr int32_t kLastProbedEvent = 65535;

std::string hexBits(uint32_t bits) {
    char out[16];
    std::snprintf(out, sizeof out, "0x%08X", bits);
    return out;
}

// The names in `candidates` (bits, name) that no other candidate has.
std::vector<NamedNumber> ownNames(const std::vector<NamedNumber>& candidates) {
    std::map<std::string, size_t> uses;
    for (const NamedNumber& c : candidates) ++uses[c.name];
    std::vector<NamedNumber> own;
    for (const NamedNumber& c : candidates) {
        if (!c.name.empty() && uses[c.name] == 1) own.push_back(c);
    }
    return own;
}

std::string dataspaceOf(uint32_t bits) {
    return CoreUtils::getDataspaceName(static_cast<android_dataspace_t>(bits)).c_str();
}

// The name of field `part` (0 standard, 1 transfer, 2 range) in the
// "standard | transfer | range" name of `bits`, or the empty text.
std::string fieldPart(uint32_t bits, size_t part) {
    const std::string name = dataspaceOf(bits);
    size_t start = 0;
    for (size_t k = 0; k < part; ++k) {
        start = name.find(" | ", start);
        if (start == std::string::npos) return "";
        start += 3;
    }
    const size_t end = name.find(" | ", start);
    return name.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string trimmedBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<NamedNumber> namedEvents() {
    std::vector<NamedNumber> candidates;
    for (int32_t code = kFirstProbedEvent; code <= kLastProbedEvent; ++code) {
        candidates.push_back({static_cast<uint32_t>(code), CoreUtils::getEventString(code)});
    }
    return ownNames(candidates);
}

std::vector<NamedNumber> namedDataspaces() {
    // Whole-value names: the values of the low 16 bits alone, and every
    // combination of the three fields.
    std::vector<NamedNumber> whole;
    for (uint32_t low = 0; low <= 0xFFFF; ++low) whole.push_back({low, dataspaceOf(low)});
    for (uint32_t fields = 1; fields < (1u << 14); ++fields) {
        whole.push_back({fields << 16, dataspaceOf(fields << 16)});
    }
    std::vector<NamedNumber> named;
    for (const NamedNumber& n : ownNames(whole)) {
        if (n.name.find('|') == std::string::npos) named.push_back(n);
    }
    std::sort(named.begin(), named.end(),
              [](const NamedNumber& a, const NamedNumber& b) { return a.bits < b.bits; });
    // Field names: each field's values with the other two fields 0; of the
    // values that share a name (those without one of their own take the
    // field's UNSPECIFIED name), the lowest.
    const struct {
        int shift;
        uint32_t count;
    } kFields[] = {{16, 64}, {22, 32}, {27, 8}};
    for (size_t part = 0; part < 3; ++part) {
        std::set<std::string> seen;
        for (uint32_t v = 0; v < kFields[part].count; ++v) {
            const uint32_t bits = v << kFields[part].shift;
            std::string name = fieldPart(bits, part);
            if (seen.insert(name).second) named.push_back({bits, std::move(name)});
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
        value |= found->bits;
        start = end + 1;
    }
    return hexBits(value);
}

std::string fourccText(const std::string& codeOrText) {
    uint32_t bits;
    if (readNumber32(codeOrText, &bits)) {
        const String8 chars = CoreUtils::makeFourCCString(bits);
        std::string out;
        for (size_t i = 0; i < chars.length(); ++i) {
            const unsigned char c = static_cast<unsigned char>(chars.c_str()[i]);
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            }
        }
        return out;
    }
    if (codeOrText.size() != 4) {
        throw InputError(quote(codeOrText) + " is neither a number nor a text of four characters");
    }
    const unsigned int code = CoreUtils::makeFourCCNumber(String8(codeOrText.c_str(), 4));
    char out[32];
    std::snprintf(out, sizeof out, "0x%08X %u", code, code);
    return out;
}

}  // namespace rivo_tool
