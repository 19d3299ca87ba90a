#include "Check.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include <FlattenableMap.h>
#include <TypedValue.h>

#include "Text.h"

namespace rivo_tool {

using android::FlattenableMap;
using android::TypedValue;

namespace {

constexpr size_t kMaxEntry = FlattenableMap::kMaxEntryLength;
constexpr size_t kMaxElement = TypedValue::kMaxElementLength;

// First `c` in [p, end), or end.
const char* findFirst(const char* p, const char* end, char c) {
    const void* hit = std::memchr(p, c, static_cast<size_t>(end - p));
    return hit ? static_cast<const char*>(hit) : end;
}

// Last `c` in [p, end), or end.
const char* findLast(const char* p, const char* end, char c) {
    for (const char* q = end; q != p;) {
        if (*--q == c) return q;
    }
    return end;
}

// The ']' that closes the '[' at `open`, or end when the brackets do not
// close before `end`.
const char* matchingBracket(const char* open, const char* end) {
    size_t depth = 1;
    for (const char* p = open + 1; p != end; ++p) {
        if (*p == '[') {
            ++depth;
        } else if (*p == ']' && --depth == 0) {
            return p;
        }
    }
    return end;
}

// The type code text [p, end) by the reader's 32-bit rules (base prefix,
// saturation); `whole` tells whether the number takes up all of the text.
int32_t readTypeCode(const char* p, const char* end, bool* whole) {
    const std::string digits(p, end);  // terminated copy for strtoll
    char* stop = nullptr;
    const long long v = std::strtoll(digits.c_str(), &stop, 0);
    *whole = !digits.empty() && stop == digits.c_str() + digits.size();
    return static_cast<int32_t>(std::clamp<long long>(v, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

std::string bytes(size_t n) { return std::to_string(n) + " bytes"; }

class Scanner {
public:
    explicit Scanner(std::string_view text) : mBegin(text.data()) {}

    std::vector<Finding> run(std::string_view text) {
        const char* end = text.data() + text.size();
        const char* zero = findFirst(text.data(), end, '\0');
        if (zero != end) report(zero, "a zero byte ends the text here; the rest is ignored");
        scanMap(text.data(), zero, 0);
        std::stable_sort(mFindings.begin(), mFindings.end(),
                         [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
        return std::move(mFindings);
    }

private:
    size_t offset(const char* p) const { return static_cast<size_t>(p - mBegin); }
    void report(const char* at, std::string message) {
        mFindings.push_back({offset(at), std::move(message)});
    }

    // One map text [p, end), nested `depth` map arrays deep.
    void scanMap(const char* p, const char* end, int depth) {
        std::unordered_map<std::string_view, size_t> firstSeen;
        const char* cursor = p;
        for (;;) {
            const char* equals = findFirst(cursor, end, '=');
            if (equals == end) {
                if (cursor != end) report(cursor, "text without '=' after the last entry is dropped");
                return;
            }
            const size_t keyLength = static_cast<size_t>(equals - cursor);
            if (keyLength > kMaxEntry) {
                report(cursor, "key of " + bytes(keyLength) + " is over the limit of " +
                                   bytes(kMaxEntry) + ": reading stops here, the rest is dropped");
                return;
            }
            const char* value = equals + 1;
            const char* searchFrom = value;
            const char* close = end;
            if (value != end && *value == '[') {
                close = matchingBracket(value, end);
                if (close == end) {
                    report(value, "this '[' never closes; the value ends at the next ';'");
                } else {
                    searchFrom = close;
                }
            }
            const char* semicolon = findFirst(searchFrom, end, ';');
            const size_t valueLength = static_cast<size_t>(semicolon - value);
            if (semicolon != end && valueLength > kMaxEntry) {
                report(value, "value of " + bytes(valueLength) + " is over the limit of " +
                                  bytes(kMaxEntry) +
                                  ": reading stops here, this entry and the rest are dropped");
                return;
            }
            const std::string_view key(cursor, keyLength);
            const auto seen = firstSeen.emplace(key, offset(cursor));
            if (!seen.second) {
                report(cursor, "repeated key " + displayKey(key) + " (first at offset " +
                                   std::to_string(seen.first->second) + "): the last one wins");
            }
            const int32_t code = scanValue(value, semicolon, depth);
            if (close != end && code != TypedValue::TYPE_MAP_ARRAY &&
                code != TypedValue::TYPE_STRING_ARRAY) {
                const char* inner = findFirst(value, close, ';');
                if (inner != close) {
                    report(inner, "the '[' at offset " + std::to_string(offset(value)) +
                                      " reaches over this ';' in a value that is no map or string "
                                      "array: a string beginning with '[' may have swallowed the "
                                      "entries after it");
                }
            }
            if (semicolon == end) return;
            cursor = semicolon + 1;
        }
    }

    // One value text [p, end); returns the type code it is read with, 0 for
    // text outside the format (read as a string of the whole text).
    int32_t scanValue(const char* p, const char* end, int depth) {
        const char* at = findLast(p, end, '@');
        if (at == end) {
            report(p, "value without '@': read as a string holding the whole value text");
            return 0;
        }
        bool whole;
        const int32_t code = readTypeCode(at + 1, end, &whole);
        if (typeName(code) == nullptr) {
            report(at + 1, "unknown type code " + std::to_string(code) +
                               ": read as a string holding the whole value text");
            return 0;
        }
        if (isArrayType(code)) scanArray(p, at, code, depth);
        return code;
    }

    // The payload [p, end) of an array of type `code`.
    void scanArray(const char* p, const char* end, int32_t code, int depth) {
        const size_t n = static_cast<size_t>(end - p);
        if (n < 2 || p[0] != '[' || end[-1] != ']') {
            report(p, std::string("array payload of type ") + typeName(code) +
                          " is not enclosed in '[' and ']'");
        }
        if (n <= 2) return;  // no elements
        const bool maps = code == TypedValue::TYPE_MAP_ARRAY;
        const char separator = maps ? '\\' : ',';
        if (maps && !mapElementsCutApart(p + 1, end - 1)) return;
        const size_t count = 1 + static_cast<size_t>(std::count(p + 1, end - 1, separator));
        const char* cursor = p + 1;
        for (size_t i = 0; i < count; ++i) {
            const char* elementEnd = findFirst(cursor, end, separator);
            if (elementEnd == end) elementEnd = findLast(cursor, end, ']');
            if (elementEnd == end) {
                report(cursor, "array element ended neither by its separator nor by ']': it and "
                               "the rest of the array are dropped");
                return;
            }
            const size_t length = static_cast<size_t>(elementEnd - cursor);
            if (length > kMaxElement) {
                report(cursor, "array element of " + bytes(length) + " is over the limit of " +
                                   bytes(kMaxElement) + ": it and the rest of the array are dropped");
                return;
            }
            if (maps) scanNestedMap(cursor, elementEnd, depth + 1);
            cursor = elementEnd + 1;
        }
    }

    void scanNestedMap(const char* p, const char* end, int depth) {
        if (depth >= FlattenableMap::kMaxNestingDepth) {
            if (p != end) {
                report(p, "map nested " + std::to_string(depth) +
                              " levels deep, the deepest the reader goes: it is left empty");
            }
            return;
        }
        scanMap(p, end, depth);
    }

    // Whether the backslashes in [p, end), the inside of a map array's
    // brackets, all stand between whole map texts. Reports the first one
    // that does not.
    bool mapElementsCutApart(const char* p, const char* end) {
        // For each '[' still open: the first backslash met inside it.
        std::vector<const char*> open;
        const char* pieceStart = p;
        for (const char* q = p; q != end; ++q) {
            if (*q == '[') {
                open.push_back(nullptr);
            } else if (*q == ']' && !open.empty()) {
                const char* inside = open.back();
                open.pop_back();
                if (inside) {
                    report(inside, "map array cannot be cut apart: this backslash lies inside the "
                                   "brackets of an element's value (a nested map array of two or "
                                   "more maps, or a string element holding a backslash)");
                    return false;
                }
            } else if (*q == '\\') {
                if (!open.empty() && !open.back()) open.back() = q;
                if (q != pieceStart && !endsWithValueText(pieceStart, q)) {
                    report(q, "map array cannot be cut apart: this backslash does not follow a "
                              "complete entry (a key or string of a nested map holding a "
                              "backslash)");
                    return false;
                }
                pieceStart = q + 1;
            }
        }
        return true;
    }

    // Whether [p, end) ends with '@' and one of the ten type codes.
    static bool endsWithValueText(const char* p, const char* end) {
        const char* at = findLast(p, end, '@');
        if (at == end) return false;
        bool whole;
        const int32_t code = readTypeCode(at + 1, end, &whole);
        return whole && typeName(code) != nullptr;
    }

    const char* mBegin;
    std::vector<Finding> mFindings;
};

}  // namespace

std::vector<Finding> checkMapText(std::string_view text) {
    return Scanner(text).run(text);
}

}  // namespace rivo_tool
