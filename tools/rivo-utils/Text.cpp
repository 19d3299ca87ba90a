/*
 * Holds the text rules the subcommands share: how bytes, keys and paths are shown, how type names
 * map to codes, and how a misspelt word finds its nearest name. Validation and quoting rest on the
 * same UTF-8 sequence check, so a key shown bare and a string shown in quotes agree on what is
 * malformed. Reading a quoted text back is left to the library's own key rules. The functions keep
 * no state between calls.
 */
#include "Text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "FlattenableMap/internal/ToolSeam.h"

namespace rivo_tool {

namespace maptext = android::maptext;

namespace {

// Length of the well-formed UTF-8 sequence starting at text[i], or 0 when
// the bytes there are not one.
size_t utf8SequenceLength(std::string_view text, size_t i) {
    // Needs i < text.size(), as the lead byte is read without a check.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80;  // bounds of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The limits fall on the second byte alone: E0 80 80 would spell U+0000 in three bytes and
        // fails because 80 is below A0, while E2 82 AC passes with length 3.
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        // Covers stray continuation bytes 80 to BF, the leads C0 and C1, which could only start
        // overlong forms, and F5 to FF.
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end on a sequence cut
    // short.
    if (text.size() - i < length) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

void appendHexEscape(std::string& out, unsigned char c) {
    static const char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
}

}  // namespace

const char* typeName(int32_t code) {
    const maptext::TypeInfo* const type = maptext::findType(code);
    return type != nullptr ? type->name : nullptr;
}

int32_t typeCode(std::string_view name) {
    for (const maptext::TypeInfo& type : maptext::kTypes) {
        if (name == type.name) return type.code;
    }
    return 0;
}

TypeId typeIdOf(int32_t code) {
    const maptext::TypeInfo* const type = maptext::findType(code);
    // A logic_error and not an InputError: a code outside the table here means a mistake in the
    // program, not in the user's text.
    if (type == nullptr)
        throw std::logic_error("type code " + std::to_string(code) + " is none of the ten");
    return type->id;
}

size_t firstInvalidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t length = utf8SequenceLength(text, i);
        if (length == 0) return i;
        i += length;
    }
    return text.size();
}

std::string quote(std::string_view text) {
    std::string out = "\"";
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t length = utf8SequenceLength(text, i);
            // Only the one bad byte is escaped and the scan resumes at the next: E2 82 41 becomes
            // \xe2\x82A.
            if (length == 0) {
                appendHexEscape(out, c);
                ++i;
            } else {
                out.append(text.data() + i, length);
                i += length;
            }
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    appendHexEscape(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
    return out;
}

size_t unquote(std::string_view text, std::string* bytes) {
    // The library's rule, which key paths follow (maptext::PathKey).
    const size_t length = maptext::quotedKeyLength(text.data(), text.data() + text.size());
    // On 0 `*bytes` is left as it was.
    if (length == 0) return 0;
    // The length counts both quotes, so the key's bytes lie between the first and the last.
    const maptext::PathKey key{text.data() + 1, text.data() + length - 1, true};
    // Unescaping never lengthens a text, so its quoted length is room enough; the resize then
    // keeps what copyBytes() reports. The six bytes "a\nb" with their quotes give three.
    bytes->assign(length, '\0');
    bytes->resize(key.copyBytes(&(*bytes)[0]));
    return length;
}

std::string displayKey(std::string_view key) {
    bool bare = !key.empty() && firstInvalidUtf8(key) == key.size();
    for (const char ch : key) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // One such byte is enough to have the whole key quoted. Blanks and ':' would blur where
        // the key ends in "<key>: <type>".
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '\\' || c == ':') bare = false;
    }
    return bare ? std::string(key) : quote(key);
}

std::string bytesOf(const android::String8& text) {
    return std::string(text.c_str(), text.length());
}

std::string entryPath(const std::string& parent, std::string_view key) {
    const std::string shown = displayKey(key);
    return parent.empty() ? shown : parent + "." + shown;
}

std::string elementPath(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

namespace {

char foldedCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The optimal string alignment distance of `a` and `b`, ASCII letters
// compared without their case.
size_t editDistance(std::string_view a, std::string_view b) {
    const auto same = [](char x, char y) { return foldedCase(x) == foldedCase(y); };
    // d[i][j] is the distance between the first i bytes of `a` and the first j of `b`; row and
    // column 0 stand for an empty side, reached by insertions or deletions alone.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = same(a[i - 1], b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Two neighbours exchanged cost one edit instead of two changes: "deocde" is at
            // distance 1 from "decode".
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

const char* nearestName(std::string_view word, const std::vector<const char*>& names) {
    const char* best = nullptr;
    // Starting at 3 admits distances up to 2, and the strict comparison keeps the earlier name on
    // a tie.
    size_t bestDistance = 3;
    for (const char* name : names) {
        const size_t distance = editDistance(word, name);
        // Keeps short names from matching anything: "zz" is two edits from "-h", but those replace
        // the whole name, so it is not offered.
        if (distance < bestDistance && distance < std::strlen(name)) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace rivo_tool
