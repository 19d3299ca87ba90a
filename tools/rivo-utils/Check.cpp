#include "Check.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <utils/RefBase.h>

#include "FlattenableMap/internal/ToolSeam.h"
#include "Text.h"

namespace rivo_tool {

using android::FlattenableMap;
using android::TypedValue;
namespace maptext = android::maptext;

constexpr FindingKindInfo kFindingKinds[] = {
    {FindingKind::kZeroByte, "a zero byte ends the text here; the rest is ignored",
     "a zero byte, which ends the text"},
    {FindingKind::kTextWithoutEntry, "text without '=' after the last entry is dropped",
     "text without '=' after the last entry, which is dropped"},
    {FindingKind::kKeyOverLimit,
     "key of {} is over the limit of {}: reading stops here, the rest is dropped",
     "a key over 100000 bytes, where reading stops"},
    {FindingKind::kValueOverLimit,
     "value of {} is over the limit of {}: reading stops here, this entry and the rest are "
     "dropped",
     "a value ended by ';' over 100000 bytes, where reading stops"},
    {FindingKind::kBracketNeverCloses, "this '[' never closes; the value ends at the next ';'",
     "a '[' whose bracket never closes"},
    {FindingKind::kBracketOverSemicolon,
     "the '[' at offset {} reaches over this ';' in a value that is no map or string array: a "
     "string beginning with '[' may have swallowed the entries after it",
     "a bracket that reaches over ';' in a value that is no map or string array\n"
     "(a string beginning with '[' swallowing the entries after it)"},
    {FindingKind::kRepeatedKey, "repeated key {} (first at offset {}): the last one wins",
     "a repeated key (the last wins)"},
    {FindingKind::kValueWithoutAt,
     "value without '@': read as a string holding the whole value text",
     "a value text without '@', read as a string"},
    {FindingKind::kUnknownTypeCode,
     "unknown type code {}: read as a string holding the whole value text",
     "a type code that is none of the ten, read as a string"},
    {FindingKind::kArrayNotEnclosed, "array payload of type {} is not enclosed in '[' and ']'",
     "an array payload not enclosed in '[' and ']'"},
    {FindingKind::kElementNotEnded,
     "array element ended neither by its separator nor by ']': it and the rest of the array are "
     "dropped",
     "an array element ended neither by its separator nor by ']'"},
    {FindingKind::kElementOverLimit,
     "array element of {} is over the limit of {}: it and the rest of the array are dropped",
     "an array element over 100000 bytes"},
    {FindingKind::kBackslashInsideElement,
     "map array cannot be cut apart: this backslash lies inside the brackets of an element's "
     "value (a nested map array of two or more maps, or a string element holding a backslash)",
     "a map array whose elements the format cannot cut apart at its backslashes:\n"
     "one inside the brackets of an element's value (a nested map array of two\n"
     "or more maps, a string[] element holding a backslash)"},
    {FindingKind::kBackslashAfterNoEntry,
     "map array cannot be cut apart: this backslash does not follow a complete entry (a key or "
     "string of a nested map holding a backslash)",
     "a map array whose elements the format cannot cut apart at its backslashes:\n"
     "one that does not follow a complete value text (a key or string of a\n"
     "nested map holding one)"},
    {FindingKind::kMapTooDeep,
     "map nested {} levels deep, the deepest the reader goes: it is left empty",
     "maps nested 64 map arrays deep, which the reader leaves empty"},
    {FindingKind::kPayloadReadsOtherwise, "{} payload {} reads as {}",
     "a payload that does not read as written, with what it reads as: an int32\n"
     "or int64 payload that is not the decimal number it reads as (no number or\n"
     "text after it: \"abc\" reads as 0; a saturated number; hexadecimal, octal\n"
     "\"010\" read as 8, a sign or blanks), a bool payload other than \"true\" and\n"
     "\"false\" (read as false), a float payload that strtof does not take whole\n"
     "or that is out of range"},
    {FindingKind::kElementReadsOtherwise, "{} element {} reads as {}",
     "an array element that does not read as written, with what it reads as:\n"
     "int32[] and int64[] elements as int32 and int64 payloads; uint64[]\n"
     "elements in signed or unsigned decimal both read as written"},
    {FindingKind::kTypeCodeForm,
     "type code {} is not in its ten-digit decimal form: it reads as {} ({})",
     "a type code of the ten not in its ten-digit decimal form (\"@0x76696E74\")"},
    {FindingKind::kNewline,
     "a newline inside the text{}: flatten() writes one only inside a key or string; for one "
     "text per line, give --lines",
     "a newline in a text given without --lines (the first, with their count):\n"
     "flatten() writes one only inside a key or string"},
};
const size_t kFindingKindCount = sizeof kFindingKinds / sizeof kFindingKinds[0];
namespace {
constexpr bool rowsInOrderOfKinds() {
    for (size_t i = 0; i < sizeof kFindingKinds / sizeof kFindingKinds[0]; ++i) {
        if (static_cast<size_t>(kFindingKinds[i].kind) != i) return false;
    }
    return sizeof kFindingKinds / sizeof kFindingKinds[0] ==
           static_cast<size_t>(FindingKind::kNewline) + 1;
}
static_assert(rowsInOrderOfKinds(), "one row per kind, in the order of FindingKind");
}  // namespace

std::string findingMessage(FindingKind kind, std::initializer_list<std::string> parts) {
    const FindingKindInfo& info = kFindingKinds[static_cast<size_t>(kind)];
    const std::string_view message = info.message;
    std::string text;
    size_t from = 0;
    auto part = parts.begin();
    for (size_t hole = message.find("{}"); hole != std::string_view::npos;
         hole = message.find("{}", from)) {
        text.append(message.substr(from, hole - from));
        if (part != parts.end()) text += *part++;
        from = hole + 2;
    }
    text.append(message.substr(from));
    return text;
}

std::string findingKindsHelp() {
    std::string help;
    for (const FindingKindInfo& info : kFindingKinds) {
        help += "  - ";
        for (const char* c = info.help; *c != '\0'; ++c) {
            help += *c;
            if (*c == '\n') help += "    ";
        }
        help += '\n';
    }
    return help;
}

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

// Of a payload, element or key shown in a finding, the first bytes only.
constexpr size_t kShownBytes = 40;

// [p, end) quoted, cut to kShownBytes bytes ("..." after the quote when cut).
std::string shown(const char* p, const char* end) {
    const size_t n = static_cast<size_t>(end - p);
    return n <= kShownBytes ? quote(std::string_view(p, n))
                            : quote(std::string_view(p, kShownBytes)) + "...";
}

// What the library's writer appends through `append(buffer)`.
template <typename Append>
std::string written(Append append) {
    maptext::TextBuffer out(32);
    append(out);
    const android::String8 text = out.toString8();
    return std::string(text.c_str(), text.length());
}

template <typename Integer>
std::string writtenInteger(Integer value) {
    return written([value](maptext::TextBuffer& out) { maptext::appendInteger(out, value); });
}

// Whether [p, end) is exactly what the writer writes for `value`. Written
// into a buffer kept for the process, so that no payload costs an allocation.
template <typename Integer>
bool writtenAs(const char* p, const char* end, Integer value) {
    static maptext::TextBuffer scratch(64);
    char* const start = scratch.room(0);
    maptext::appendInteger(scratch, value);
    const char* const stop = scratch.room(0);
    scratch.commit(start);
    const size_t length = static_cast<size_t>(end - p);
    return static_cast<size_t>(stop - start) == length && std::memcmp(start, p, length) == 0;
}

// Whether strtof, whose rule the reader's floats follow (the tool runs in the
// C locale), takes up all of [p, end) as a number in the range of a float.
bool floatReadWhole(const char* p, const char* end) {
    const std::string copy(p, end);
    char* stop = nullptr;
    errno = 0;
    const float value = std::strtof(copy.c_str(), &stop);
    return !copy.empty() && stop == copy.c_str() + copy.size() &&
           !(errno == ERANGE && std::isinf(value));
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

    // A finding at `at` in the entry whose path is `key` ("" for none).
    void report(const char* at, std::string key, std::string message, bool readAsWritten = false) {
        mFindings.push_back({offset(at), std::move(key), std::move(message), readAsWritten});
    }
    // A finding at `at` in the entry being read.
    void report(const char* at, std::string message) {
        report(at, currentEntryPath(), std::move(message));
    }

    void mapBegin(const char* text, const char*, int) override {
        MapFrame frame;
        frame.path = mMaps.empty() ? "" : mapPath(mMaps.back());
        frame.nextKey = text;
        mMaps.push_back(std::move(frame));
    }
    void mapEnd() override { mMaps.pop_back(); }

    void mapTooDeep(const char* text, const char*, int depth) override {
        report(text, mapPath(mMaps.back()),
               findingMessage(FindingKind::kMapTooDeep, {std::to_string(depth)}));
    }

    void textWithoutEntry(const char* from, const char*) override {
        report(from, mMaps.back().path, findingMessage(FindingKind::kTextWithoutEntry));
    }

    void keyOverLimit(const char* key, size_t length) override {
        report(key, pathOf(mMaps.back(), key, key + length),
               findingMessage(FindingKind::kKeyOverLimit, {bytes(length), bytes(kMaxEntry)}));
    }

    // The key of the entry whose value starts at `value` runs from the end of
    // the entry before (the map's start for the first) to the '=' before `value`.
    void valueOverLimit(const char* value, size_t length) override {
        report(value, pathOf(mMaps.back(), mMaps.back().nextKey, value - 1),
               findingMessage(FindingKind::kValueOverLimit, {bytes(length), bytes(kMaxEntry)}));
    }

    // The key runs from the end of the entry before to the '=' before `open`.
    // When the value is read as a string it reads as written all the same
    // (see valueRead()).
    void bracketNeverCloses(const char* open) override {
        MapFrame& map = mMaps.back();
        report(open, pathOf(map, map.nextKey, open - 1),
               findingMessage(FindingKind::kBracketNeverCloses));
        map.unclosedBracket = mFindings.size();
    }

    void entry(const char* key, size_t keyLength, const char*, const char*) override {
        MapFrame& map = mMaps.back();
        map.key = key;
        map.keyLength = keyLength;
        const std::string_view name(key, keyLength);
        const size_t first = map.firstSeen.firstOffset(name, offset(key));
        if (first != offset(key)) {
            report(key, findingMessage(FindingKind::kRepeatedKey,
                                       {displayKey(name), std::to_string(first)}));
        }
    }

    void valueRead(const char* value, const char* valueEnd, const char* close,
                   int32_t type) override {
        MapFrame& map = mMaps.back();
        if (map.unclosedBracket != 0) {
            mFindings[map.unclosedBracket - 1].readAsWritten = type == TypedValue::TYPE_STRING;
            map.unclosedBracket = 0;
        }
        map.nextKey = valueEnd + 1;
        typeCodeRead(value, valueEnd);
        if (close == nullptr || type == TypedValue::TYPE_MAP_ARRAY ||
            type == TypedValue::TYPE_STRING_ARRAY)
            return;
        const char* const inner = maptext::findFirst(value, close, ';');
        if (inner != nullptr) {
            report(inner, findingMessage(FindingKind::kBracketOverSemicolon,
                                         {std::to_string(offset(value))}));
        }
    }

    void payloadRead(int32_t type, const char* payload, const char* payloadEnd) override {
        const std::string wouldRead = readAs(type, payload, payloadEnd);
        if (!wouldRead.empty()) {
            report(payload, findingMessage(FindingKind::kPayloadReadsOtherwise,
                                           {maptext::typeOf(type).name, shown(payload, payloadEnd),
                                            wouldRead}));
        }
    }

    void elementRead(const char* element, const char* elementEnd) override {
        MapFrame& map = mMaps.back();
        if (map.arrayType == TypedValue::TYPE_MAP_ARRAY) {
            ++map.elementCount;
            return;
        }
        const std::string wouldRead = readAs(map.arrayType, element, elementEnd);
        if (!wouldRead.empty()) {
            report(element, findingMessage(FindingKind::kElementReadsOtherwise,
                                           {maptext::typeOf(map.arrayType).name,
                                            shown(element, elementEnd), wouldRead}));
        }
    }

    void outsideFormat(const char* text, const char* at, int32_t code) override {
        if (at == nullptr) {
            report(text, findingMessage(FindingKind::kValueWithoutAt));
        } else {
            report(at + 1, findingMessage(FindingKind::kUnknownTypeCode, {std::to_string(code)}));
        }
    }

    bool arrayPayload(int32_t type, const char* payload, const char* payloadEnd) override {
        mMaps.back().arrayType = type;
        mMaps.back().elementCount = 0;
        const size_t n = static_cast<size_t>(payloadEnd - payload);
        if (n < 2 || payload[0] != '[' || payloadEnd[-1] != ']') {
            report(payload,
                   findingMessage(FindingKind::kArrayNotEnclosed, {maptext::typeOf(type).name}));
        }
        if (n <= 2 || type != TypedValue::TYPE_MAP_ARRAY) return true;
        return mapElementsCutApart(payload + 1, payloadEnd - 1);
    }

    void elementNotEnded(const char* element) override {
        report(element, findingMessage(FindingKind::kElementNotEnded));
    }

    void elementOverLimit(const char* element, size_t length) override {
        report(element,
               findingMessage(FindingKind::kElementOverLimit, {bytes(length), bytes(kMaxElement)}));
    }

private:
    // The keys of a map's entries so far, each with the offset of its first
    // entry. While the keys ascend, as in every text flatten() writes, they
    // are kept in order in a vector; the keys after the first that does not
    // ascend go into a hash table.
    class KeysSeen {
    public:
        // The offset of the first entry of `key`; `at`, where this entry is,
        // for a key not seen before (which is then kept).
        size_t firstOffset(std::string_view key, size_t at) {
            if (mAscending && (mSorted.empty() || mSorted.back().first < key)) {
                mSorted.emplace_back(key, at);
                return at;
            }
            mAscending = false;
            const auto found = std::lower_bound(mSorted.begin(), mSorted.end(), key,
                                                [](const std::pair<std::string_view, size_t>& a,
                                                   std::string_view k) { return a.first < k; });
            if (found != mSorted.end() && found->first == key) return found->second;
            return mOthers.emplace(key, at).first->second;
        }

    private:
        bool mAscending = true;
        std::vector<std::pair<std::string_view, size_t>> mSorted;
        std::unordered_map<std::string_view, size_t> mOthers;
    };

    // A map being read.
    struct MapFrame {
        std::string path;           // "" for the whole text's map
        const char* key = nullptr;  // of the entry being read
        size_t keyLength = 0;
        const char* nextKey = nullptr;  // where the next entry's key starts
        int32_t arrayType = 0;          // of the last array payload told
        size_t elementCount = 0;        // of that array, when a map array
        size_t unclosedBracket = 0;  // 1 + the index in mFindings of the entry's unclosed '[', or 0
        KeysSeen firstSeen;
    };

    size_t offset(const char* p) const { return static_cast<size_t>(p - mBegin); }

    // The path of the entry whose key is [key, keyEnd) in `map` (entryPath()),
    // the key cut as shown() cuts. Made only for a finding.
    static std::string pathOf(const MapFrame& map, const char* key, const char* keyEnd) {
        const size_t n = static_cast<size_t>(keyEnd - key);
        const std::string path =
            entryPath(map.path, std::string_view(key, std::min(n, kShownBytes)));
        return n > kShownBytes ? path + "..." : path;
    }

    // The path of the entry being read.
    std::string currentEntryPath() const {
        const MapFrame& map = mMaps.back();
        return map.key != nullptr ? pathOf(map, map.key, map.key + map.keyLength) : map.path;
    }

    // The path of the map of `map`'s map array that is being read.
    static std::string mapPath(const MapFrame& map) {
        return elementPath(pathOf(map, map.key, map.key + map.keyLength), map.elementCount - 1);
    }

    // What the single payload or array element [p, end) of a value of `type`
    // reads as, in the form the writer gives it, when that is not its own
    // text; else "". uint64[] elements in either the written (signed) or the
    // unsigned decimal form read as written.
    static std::string readAs(int32_t type, const char* p, const char* end) {
        switch (typeIdOf(type)) {
            case TypeId::kInt32:
            case TypeId::kInt32Array: {
                const int32_t value = maptext::readInt32(p, end);
                return writtenAs(p, end, value) ? "" : writtenInteger(value);
            }
            case TypeId::kInt64:
            case TypeId::kInt64Array: {
                const int64_t value = maptext::readInt64(p, end);
                return writtenAs(p, end, value) ? "" : writtenInteger(value);
            }
            case TypeId::kUint64Array: {
                const uint64_t value = maptext::readUint64(p, end);
                if (writtenAs(p, end, value) || writtenAs(p, end, static_cast<long long>(value)))
                    return "";
                return writtenInteger(value);
            }
            case TypeId::kFloat:
                if (floatReadWhole(p, end)) return "";
                return written([p, end](maptext::TextBuffer& out) {
                    maptext::appendFloat(out, maptext::readFloat(p, end));
                });
            case TypeId::kBool: {
                // Only "true" reads as true.
                const std::string_view text(p, static_cast<size_t>(end - p));
                return text == "true" || text == "false" ? "" : "false";
            }
            case TypeId::kString:
            case TypeId::kStringArray:
            case TypeId::kMapArray: return "";  // texts read as written; maps are read apart
        }
        return "";
    }

    // A type code of the value text [value, valueEnd) that is one of the ten
    // but not written as the writer writes it ('@' and ten decimal digits).
    void typeCodeRead(const char* value, const char* valueEnd) {
        const maptext::TypeCodeReading code = maptext::readTypeCode(value, valueEnd);
        const maptext::TypeInfo* const type = maptext::findType(code.code);
        if (code.at == nullptr || type == nullptr) return;
        const size_t length = sizeof(maptext::TypeCodeText::bytes);
        if (static_cast<size_t>(valueEnd - code.at) == length &&
            std::memcmp(code.at, type->text.bytes, length) == 0) {
            return;
        }
        report(code.at + 1,
               findingMessage(FindingKind::kTypeCodeForm, {shown(code.at + 1, valueEnd),
                                                           std::to_string(code.code), type->name}));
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
                    report(inside, findingMessage(FindingKind::kBackslashInsideElement));
                    return false;
                }
            } else if (*q == '\\') {
                if (!open.empty() && !open.back()) open.back() = q;
                if (q != pieceStart && !endsWithValueText(pieceStart, q)) {
                    report(q, findingMessage(FindingKind::kBackslashAfterNoEntry));
                    return false;
                }
                pieceStart = q + 1;
            }
        }
        return true;
    }

    const char* mBegin;
    std::vector<Finding> mFindings;
    std::vector<MapFrame> mMaps;  // the maps being read, outermost first
};

}  // namespace

CheckedRead readChecked(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    Checker checker(begin);
    const char* zero = maptext::findFirst(begin, end, '\0');
    if (zero != nullptr) {
        checker.report(zero, "", findingMessage(FindingKind::kZeroByte));
    } else {
        zero = end;
    }
    if (const char* const newline = maptext::findFirst(begin, zero, '\n')) {
        const size_t count = maptext::countByte(newline, zero, '\n');
        checker.report(
            newline, "",
            findingMessage(FindingKind::kNewline,
                           {count > 1 ? " (" + std::to_string(count) + " in all)" : ""}));
    }
    CheckedRead result;
    result.map = new FlattenableMap();
    const maptext::ReadRecord record = maptext::readObserved(*result.map, begin, zero, checker);
    result.findings = checker.take();
    using maptext::ReadEventKind;
    result.readerLineCount = record.eventCount() - record.count(ReadEventKind::kTextWithoutEntry);
    for (size_t i = 0; i < record.keptEvents(); ++i) {
        if (record.event(i).kind == ReadEventKind::kTextWithoutEntry) continue;
        const android::String8 line = maptext::eventLine(record.event(i), begin);
        result.readerLines.emplace_back(line.c_str(), line.length());
    }
    return result;
}

std::vector<Finding> checkMapText(std::string_view text) { return readChecked(text).findings; }

}  // namespace rivo_tool
