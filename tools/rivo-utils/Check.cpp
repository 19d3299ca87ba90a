#include "Check.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <utils/RefBase.h>

#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/ReadObserver.h"
#include "FlattenableMap/internal/TypeCodes.h"
#include "Text.h"

namespace rivo_tool {

using android::FlattenableMap;
using android::TypedValue;
namespace maptext = android::maptext;

namespace {

constexpr size_t kMaxEntry = FlattenableMap::kMaxEntryLength;
constexpr size_t kMaxElement = TypedValue::kMaxElementLength;

std::string bytes(size_t n) { return std::to_string(n) + " bytes"; }

// Whether [p, end) ends with '@' and one of the ten type codes, the number
// taking up all of the text after the '@'.
bool endsWithValueText(const char* p, const char* end) {
    const maptext::TypeCodeReading code = maptext::readTypeCode(p, end);
    return code.at != nullptr && code.whole && maptext::findType(code.code) != nullptr;
}

// Turns what the library's reader meets into findings. The reader decides
// where keys, values, payloads and elements begin and end; this class only
// judges them.
class Checker : public maptext::ReadObserver {
public:
    explicit Checker(const char* begin) : mBegin(begin) {}

    std::vector<Finding> take() {
        std::stable_sort(mFindings.begin(), mFindings.end(),
                         [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
        return std::move(mFindings);
    }

    void report(const char* at, std::string message) { mFindings.push_back({offset(at), std::move(message)}); }

    void mapBegin(const char*, const char*, int) override { mFirstSeen.emplace_back(); }
    void mapEnd() override { mFirstSeen.pop_back(); }

    void mapTooDeep(const char* text, const char*, int depth) override {
        report(text, "map nested " + std::to_string(depth) +
                         " levels deep, the deepest the reader goes: it is left empty");
    }

    void textWithoutEntry(const char* from, const char*) override {
        report(from, "text without '=' after the last entry is dropped");
    }

    void keyOverLimit(const char* key, size_t length) override {
        report(key, "key of " + bytes(length) + " is over the limit of " + bytes(kMaxEntry) +
                        ": reading stops here, the rest is dropped");
    }

    void valueOverLimit(const char* value, size_t length) override {
        report(value, "value of " + bytes(length) + " is over the limit of " + bytes(kMaxEntry) +
                          ": reading stops here, this entry and the rest are dropped");
    }

    void bracketNeverCloses(const char* open) override {
        report(open, "this '[' never closes; the value ends at the next ';'");
    }

    void entry(const char* key, size_t keyLength, const char*, const char*) override {
        const std::string_view name(key, keyLength);
        const auto seen = mFirstSeen.back().emplace(name, offset(key));
        if (!seen.second) {
            report(key, "repeated key " + displayKey(name) + " (first at offset " +
                            std::to_string(seen.first->second) + "): the last one wins");
        }
    }

    void valueRead(const char* value, const char*, const char* close, int32_t type) override {
        if (close == nullptr || type == TypedValue::TYPE_MAP_ARRAY || type == TypedValue::TYPE_STRING_ARRAY) return;
        const char* const inner = maptext::findFirst(value, close, ';');
        if (inner != nullptr) {
            report(inner, "the '[' at offset " + std::to_string(offset(value)) +
                              " reaches over this ';' in a value that is no map or string "
                              "array: a string beginning with '[' may have swallowed the "
                              "entries after it");
        }
    }

    void outsideFormat(const char* text, const char* at, int32_t code) override {
        if (at == nullptr) {
            report(text, "value without '@': read as a string holding the whole value text");
        } else {
            report(at + 1, "unknown type code " + std::to_string(code) +
                               ": read as a string holding the whole value text");
        }
    }

    bool arrayPayload(int32_t type, const char* payload, const char* payloadEnd) override {
        const size_t n = static_cast<size_t>(payloadEnd - payload);
        if (n < 2 || payload[0] != '[' || payloadEnd[-1] != ']') {
            report(payload, std::string("array payload of type ") + maptext::typeOf(type).name +
                                " is not enclosed in '[' and ']'");
        }
        if (n <= 2 || type != TypedValue::TYPE_MAP_ARRAY) return true;
        return mapElementsCutApart(payload + 1, payloadEnd - 1);
    }

    void elementNotEnded(const char* element) override {
        report(element, "array element ended neither by its separator nor by ']': it and "
                        "the rest of the array are dropped");
    }

    void elementOverLimit(const char* element, size_t length) override {
        report(element, "array element of " + bytes(length) + " is over the limit of " +
                            bytes(kMaxElement) + ": it and the rest of the array are dropped");
    }

private:
    size_t offset(const char* p) const { return static_cast<size_t>(p - mBegin); }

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

    const char* mBegin;
    std::vector<Finding> mFindings;
    // Per map being read, outermost first: the offset of each key's first occurrence.
    std::vector<std::unordered_map<std::string_view, size_t>> mFirstSeen;
};

}  // namespace

std::vector<Finding> checkMapText(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    Checker checker(begin);
    const char* zero = maptext::findFirst(begin, end, '\0');
    if (zero != nullptr) {
        checker.report(zero, "a zero byte ends the text here; the rest is ignored");
    } else {
        zero = end;
    }
    const android::sp<FlattenableMap> map = new FlattenableMap();
    maptext::readObserved(*map, begin, zero, checker);
    return checker.take();
}

}  // namespace rivo_tool
