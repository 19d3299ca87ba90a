#include "Encode.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <stdio.h>  // getline

#include <FlattenableMap.h>

#include "FlattenableMap/internal/ToolSeam.h"
#include "Json.h"
#include "JsonBytes.h"
#include "JsonDocument.h"
#include "LibraryLog.h"
#include "Text.h"

namespace rivo_tool {

using android::FlattenableMap;
using android::List;
using android::sp;
using android::String8;
using android::TypedValue;
using android::maptext::RecordWatch;
using Member = JsonDocument::Member;
using Value = JsonDocument::Value;

namespace {

// Does not return, so a caller needs no return or break after it, as in the switch of
// inferredType.
[[noreturn]] void fail(const std::string& path, const std::string& problem) {
    throw InputError("key " + path + ": " + problem);
}

// `text` as a JSON string, cut after 40 bytes with "..." (for messages).
std::string describeText(const std::string& text) {
    std::string json = Json(text).dump();
    if (json.size() > 40) json = json.substr(0, 40) + "...";
    return json;
}

// The map's own tests, made here first so that a refusal is an error that
// names the key instead of a log line.
void checkKey(const std::string& key, const std::string& path) {
    for (const char c : key) {
        // Keys are handed to the map through c_str(), so a key would be stored cut off at its zero
        // byte if this let it pass.
        if (c == '\0') fail(path, "the key holds a zero byte, which ends a map text");
        if (c == '=' || c == ';' || c == '@') {
            fail(path,
                 std::string("the key holds '") + c + "', which the map refuses in keys (= ; @)");
        }
    }
}

// With `mapTestApplies` false, '=' and ';' pass and only the zero byte is refused. '@' passes in
// both cases, unlike in keys.
void checkString(const std::string& s, const std::string& path, bool mapTestApplies) {
    for (const char c : s) {
        if (c == '\0') fail(path, "the string holds a zero byte, which ends a map text");
        if (mapTestApplies && (c == '=' || c == ';')) {
            fail(path, std::string("the string holds '") + c +
                           "', which the map refuses in string values (= ;)");
        }
    }
}

// ---- Numbers and strings -------------------------------------------------------

// Whether a JSON number is written as an integer: no fraction, no exponent.
bool isIntegerText(std::string_view number) {
    return number.find_first_of(".eE") == std::string_view::npos;
}

// An integer literal read exactly. `form` says which of the two fields holds
// it; kBeyond64Bits for a literal that neither int64 nor uint64 holds.
struct IntegerLiteral {
    enum Form { kSigned, kUnsigned, kBeyond64Bits } form = kSigned;
    int64_t s = 0;
    uint64_t u = 0;

    bool fits(int64_t min, uint64_t max) const {
        if (form == kSigned) {
            return s >= 0 ? static_cast<uint64_t>(s) <= max : min < 0 && s >= min;
        }
        return form == kUnsigned && u <= max;
    }
};

// `number` is a JSON number without fraction and exponent.
IntegerLiteral readIntegerLiteral(std::string_view number) {
    IntegerLiteral literal;
    const char* end = number.data() + number.size();
    if (std::from_chars(number.data(), end, literal.s).ec == std::errc()) return literal;
    if (number[0] != '-' && std::from_chars(number.data(), end, literal.u).ec == std::errc()) {
        literal.form = IntegerLiteral::kUnsigned;
        return literal;
    }
    literal.form = IntegerLiteral::kBeyond64Bits;
    return literal;
}

// A JSON integer, or in a typed entry a decimal string, within [min, max].
template <typename T>
T readInteger(const Value& v, const std::string& path, const char* type) {
    constexpr T min = std::numeric_limits<T>::min();
    constexpr T max = std::numeric_limits<T>::max();
    const std::string_view text = v.text();
    if (v.isNumber() && isIntegerText(text)) {
        const IntegerLiteral literal = readIntegerLiteral(text);
        if (!literal.fits(static_cast<int64_t>(min), static_cast<uint64_t>(max))) {
            fail(path, v.describe() + " is outside the " + type + " range");
        }
        return literal.form == IntegerLiteral::kSigned ? static_cast<T>(literal.s)
                                                       : static_cast<T>(literal.u);
    }
    if (v.isString()) {
        T result = 0;
        const char* end = text.data() + text.size();
        const auto parsed = std::from_chars(text.data(), end, result);
        if (parsed.ptr != end || text.empty() ||
            (parsed.ec != std::errc() && parsed.ec != std::errc::result_out_of_range)) {
            fail(path, v.describe() + " is no decimal integer");
        }
        if (parsed.ec != std::errc())
            fail(path, v.describe() + " is outside the " + type + " range");
        return result;
    }
    fail(path, v.describe() + " is no integer, which " + type + " needs");
}

// A JSON number read by strtof from its own digits, or a string that strtof
// reads whole ("inf", "-nan", ...). A number whose magnitude is beyond the
// largest float is refused; one below the smallest is rounded as strtof does.
float readFloat(const Value& v, const std::string& path) {
    if (!v.isNumber() && !v.isString())
        fail(path, v.describe() + " is no number, which float needs");
    const std::string_view text = v.text();  // followed by a zero byte
    char* end = nullptr;
    errno = 0;
    const float result = std::strtof(text.data(), &end);
    if (text.empty() || end != text.data() + text.size()) fail(path, v.describe() + " is no float");
    if (errno == ERANGE && std::isinf(result)) {
        fail(path, v.describe() + " is outside the float range");
    }
    return result;
}

// The bytes of a string, or of the bytes form {"base64": ...} (JsonBytes.h);
// false for any other value.
bool readBytes(const Value& v, std::string& bytes, const std::string& path) {
    if (v.isString()) {
        bytes.assign(v.text());
        return true;
    }
    if (!v.isObject() || v.size() != 1) return false;
    bool found = false;
    v.forEachMember([&](const Member& m) {
        if (m.name != kBytesMember || !m.value.isString()) return;
        if (!base64Decode(m.value.text(), bytes)) {
            fail(path, m.value.describe() + " is no base64 text (RFC 4648, with its padding)");
        }
        found = true;
    });
    return found;
}

// ---- Building the map ----------------------------------------------------------

// Stores a list value; an empty list becomes an array without elements,
// which the typed set operations would not store.
template <typename T>
void setList(FlattenableMap& map, const std::string& key, List<T>& list, int32_t code) {
    // create() reads a value text, so "[]@" with the code keeps the element type of an empty list.
    // For a list with elements the C++ type of `list` picks the set() overload and `code` is not
    // used, so the two must agree.
    if (list.empty()) {
        map.set(key.c_str(), TypedValue::create(String8::format("[]@%d", code)));
    } else {
        map.set(key.c_str(), list);
    }
}

const Value& arrayOf(const Value& v, const std::string& path, const char* type) {
    if (!v.isArray()) fail(path, v.describe() + " is no array, which " + type + " needs");
    return v;
}

sp<FlattenableMap> buildMap(const Value& object, const std::string& path, int depth);

// Stores an array of integers of type T, each read as `elementType`.
template <typename T>
void setIntegerArray(FlattenableMap& map, const std::string& key, int32_t code, const Value& v,
                     const std::string& path, const char* elementType) {
    List<T> list;
    arrayOf(v, path, typeName(code)).forEachElement([&](const Value& e) {
        list.push_back(readInteger<T>(e, path, elementType));
    });
    setList(map, key, list, code);
}

void setStringArray(FlattenableMap& map, const std::string& key, const Value& v,
                    const std::string& path) {
    List<String8> list;
    std::string s;
    arrayOf(v, path, "string[]").forEachElement([&](const Value& e) {
        if (!readBytes(e, s, path))
            fail(path, e.describe() + " is no string, which string[] needs");
        checkString(s, path, false);  // the map does not test array elements
        list.push_back(String8(s.data(), s.size()));
    });
    setList(map, key, list, TypedValue::TYPE_STRING_ARRAY);
}

void setMapArray(FlattenableMap& map, const std::string& key, const Value& v,
                 const std::string& path, int depth) {
    List<sp<FlattenableMap>> list;
    size_t index = 0;
    arrayOf(v, path, "map[]").forEachElement([&](const Value& e) {
        const std::string mapPath = elementPath(path, index++);
        if (!e.isObject()) fail(mapPath, e.describe() + " is no object, which map[] needs");
        list.push_back(buildMap(e, mapPath, depth + 1));
    });
    setList(map, key, list, TypedValue::TYPE_MAP_ARRAY);
}

// Stores the value `v` of type `code` (one of the ten) under `key`, for a map
// at `depth`.
void setTyped(FlattenableMap& map, const std::string& key, int32_t code, const Value& v,
              const std::string& path, int depth) {
    switch (typeIdOf(code)) {
        case TypeId::kInt32: map.set(key.c_str(), readInteger<int>(v, path, "int32")); return;
        case TypeId::kInt64: map.set(key.c_str(), readInteger<long long>(v, path, "int64")); return;
        case TypeId::kFloat: map.set(key.c_str(), readFloat(v, path)); return;
        case TypeId::kBool:
            if (!v.isBoolean()) fail(path, v.describe() + " is no boolean, which bool needs");
            map.set(key.c_str(), v.kind() == JsonDocument::Kind::kTrue);
            return;
        case TypeId::kString: {
            std::string s;
            if (!readBytes(v, s, path)) {
                fail(path, v.describe() + " is no string, which string needs");
            }
            checkString(s, path, true);
            map.set(key.c_str(), String8(s.data(), s.size()));
            return;
        }
        case TypeId::kInt32Array: setIntegerArray<int>(map, key, code, v, path, "int32"); return;
        case TypeId::kInt64Array:
            setIntegerArray<long long>(map, key, code, v, path, "int64");
            return;
        case TypeId::kUint64Array:
            setIntegerArray<unsigned long long>(map, key, code, v, path, "uint64");
            return;
        case TypeId::kStringArray: setStringArray(map, key, v, path); return;
        case TypeId::kMapArray: setMapArray(map, key, v, path, depth); return;
    }
}

constexpr int64_t kInt32Min = std::numeric_limits<int>::min();
constexpr uint64_t kInt32Max = std::numeric_limits<int>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr uint64_t kInt64Max = std::numeric_limits<int64_t>::max();

// The type a plain JSON value stands for.
int32_t inferredType(const Value& v, const std::string& path) {
    switch (v.kind()) {
        case JsonDocument::Kind::kTrue:
        case JsonDocument::Kind::kFalse: return TypedValue::TYPE_BOOL;
        case JsonDocument::Kind::kString: return TypedValue::TYPE_STRING;
        case JsonDocument::Kind::kNumber: {
            if (!isIntegerText(v.text())) return TypedValue::TYPE_FLOAT;
            const IntegerLiteral literal = readIntegerLiteral(v.text());
            if (literal.fits(kInt32Min, kInt32Max)) return TypedValue::TYPE_INT32;
            if (literal.fits(kInt64Min, kInt64Max)) return TypedValue::TYPE_INT64;
            fail(path, v.describe() + (v.text()[0] == '-' ? " is below" : " is above") +
                           " the int64 range");
        }
        case JsonDocument::Kind::kArray: {
            if (v.size() == 0) {
                fail(path,
                     "the type of an empty array cannot be inferred; write it as "
                     "{\"type\": \"int32[]\", \"value\": []} or the like");
            }
            bool allIntegers = true, allStrings = true, allObjects = true;
            bool allInt32 = true, allInt64 = true, anyNegative = false, anyBeyond = false;
            v.forEachElement([&](const Value& e) {
                allStrings = allStrings && e.isString();
                allObjects = allObjects && e.isObject();
                const bool integer = e.isNumber() && isIntegerText(e.text());
                allIntegers = allIntegers && integer;
                if (!integer) return;
                const IntegerLiteral literal = readIntegerLiteral(e.text());
                allInt32 = allInt32 && literal.fits(kInt32Min, kInt32Max);
                allInt64 = allInt64 && literal.fits(kInt64Min, kInt64Max);
                anyNegative = anyNegative || e.text()[0] == '-';
                anyBeyond = anyBeyond || literal.form == IntegerLiteral::kBeyond64Bits;
            });
            if (allStrings) return TypedValue::TYPE_STRING_ARRAY;
            if (allObjects) return TypedValue::TYPE_MAP_ARRAY;
            if (allIntegers && allInt32) return TypedValue::TYPE_INT32_ARRAY;
            if (allIntegers && allInt64) return TypedValue::TYPE_INT64_ARRAY;
            if (allIntegers && !anyNegative) return TypedValue::TYPE_UINT64_ARRAY;
            // Reading the elements as int64 names the one beyond 64 bits.
            if (allIntegers && anyBeyond) return TypedValue::TYPE_INT64_ARRAY;
            fail(path,
                 "an array's elements must be all integers (in the int64 or the uint64 "
                 "range), all strings or all objects");
        }
        case JsonDocument::Kind::kObject:
            fail(path,
                 "an object is a map only as an element of an array (map[]), or a typed "
                 "entry {\"type\": ..., \"value\": ...}");
        default: fail(path, v.describe() + " has no map type");
    }
}

// One member of a map's object, read as an entry: its key (the member's name,
// or the typed entry's "key"), its type code and the JSON of its value.
struct EntryJson {
    std::string key;
    int32_t code = 0;
    Value value;
};

// The entry of member `m`. A member whose value is an object of the members
// "type" (a type name) and "value", and optionally "key" (a string or the
// bytes form), is typed; any other member is plain and its type inferred.
// An object of the member "type", naming a type, and no other but "key", is
// a typed entry without its value.
EntryJson readEntry(const Member& m, const std::string& parent) {
    EntryJson entry{std::string(m.name), 0, m.value};
    const Value& v = m.value;
    if (v.isObject()) {
        std::optional<Value> type, value, key;
        bool other = false;
        // As in every object, the last of a repeated member counts.
        v.forEachMember([&](const Member& field) {
            if (field.name == "type") {
                type = field.value;
            } else if (field.name == "value") {
                value = field.value;
            } else if (field.name == kKeyMember) {
                key = field.value;
            } else {
                other = true;
            }
        });
        if (type && type->isString()) {
            const int32_t code = typeCode(type->text());
            if (!value && !other && code != 0) {
                fail(entryPath(parent, m.name),
                     "a typed entry needs \"value\" beside \"type\": {\"type\": " +
                         type->describe() + ", \"value\": ...}");
            }
            if (!other && value) {
                if (code == 0)
                    fail(entryPath(parent, m.name), "unknown type name " + type->describe());
                if (key && !readBytes(*key, entry.key, entryPath(parent, m.name))) {
                    fail(entryPath(parent, m.name),
                         key->describe() + " is no string, which \"key\" needs");
                }
                entry.code = code;
                entry.value = *value;
                return entry;
            }
        }
    }
    entry.code = inferredType(v, entryPath(parent, entry.key));
    return entry;
}

// The members of `object`, each name once: in the place of its first
// occurrence, with the value of its last.
std::vector<Member> distinctMembers(const Value& object) {
    std::vector<Member> members;
    members.reserve(object.size());
    // Objects of a few members, such as most nested maps, are searched in place.
    constexpr size_t kLinearLimit = 8;
    std::unordered_map<std::string_view, size_t> position;
    object.forEachMember([&](const Member& m) {
        if (object.size() <= kLinearLimit) {
            for (Member& seen : members) {
                if (seen.name == m.name) {
                    seen.value = m.value;
                    return;
                }
            }
            members.push_back(m);
            return;
        }
        const auto [at, added] = position.emplace(m.name, members.size());
        if (added) {
            members.push_back(m);
        } else {
            members[at->second].value = m.value;
        }
    });
    return members;
}

// Stores the entry `entry` of the map at `parent`, a map at `depth`, in `map`
// (when the map accepts it; it logs a line when it does not).
void setEntry(FlattenableMap& map, const EntryJson& entry, const std::string& parent, int depth) {
    const std::string path = entryPath(parent, entry.key);
    checkKey(entry.key, path);
    setTyped(map, entry.key, entry.code, entry.value, path, depth);
}

// The byte order of the map's keys (strcmp's: bytes as unsigned values).
bool keyBefore(std::string_view a, std::string_view b) { return a < b; }

sp<FlattenableMap> buildMap(const Value& object, const std::string& path, int depth) {
    if (depth >= FlattenableMap::kMaxNestingDepth && object.size() != 0) {
        fail(path, "this map is nested " + std::to_string(depth) +
                       " map arrays deep, where the map text reader leaves maps empty");
    }
    // The entries are built in the order of the members, so that the first
    // bad member is the one reported. While their keys ascend, each is stored
    // as it comes, which appends; the others are built on their own, then
    // all are stored in key order, the later of two members that give the
    // same key (through "key") counting.
    sp<FlattenableMap> map = new FlattenableMap;
    std::vector<std::pair<std::string, sp<TypedValue>>> late;
    std::string previous;
    for (const Member& member : distinctMembers(object)) {
        const EntryJson entry = readEntry(member, path);
        if (late.empty() && (map->size() == 0 || keyBefore(previous, entry.key))) {
            setEntry(*map, entry, path, depth);
            previous = entry.key;
            continue;
        }
        const sp<FlattenableMap> one = new FlattenableMap;
        setEntry(*one, entry, path, depth);
        if (one->size() == 1) late.emplace_back(entry.key, one->valueAt(0));
    }
    if (late.empty()) return map;
    std::vector<std::pair<std::string, sp<TypedValue>>> values;
    values.reserve(map->size() + late.size());
    for (size_t i = 0; i < map->size(); ++i)
        values.emplace_back(bytesOf(map->keyAt(i)), map->valueAt(i));
    for (auto& value : late) values.push_back(std::move(value));
    std::stable_sort(values.begin(), values.end(),
                     [](const auto& a, const auto& b) { return keyBefore(a.first, b.first); });
    map = new FlattenableMap;
    for (const auto& [key, value] : values) map->set(key.c_str(), value);
    return map;
}

// ---- Reading the text back ----------------------------------------------------

// The float that the value text of `value` reads back as: flatten() writes
// six significant digits, a rounding of the format itself and not a loss
// that encode reports.
float floatAsWritten(const TypedValue& value) {
    // With six digits, 1234567 is written so that it reads back as 1234570; comparing with the
    // built value itself would report that as a difference.
    const String8 text = value.toString();
    return std::strtof(text.c_str(), nullptr);
}

bool sameFloat(float a, float b) {
    // NaN is unequal to itself, so `a == b` would report an unchanged NaN as changed; two count as
    // the same when their signs agree.
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    }
    return a == b;
}

template <typename T>
bool sameList(const List<T>* a, const List<T>* b) {
    if (a->size() != b->size()) return false;
    auto i = a->begin();
    for (auto j = b->begin(); j != b->end(); ++i, ++j) {
        if (!(*i == *j)) return false;
    }
    return true;
}

bool sameStrings(const List<String8>* a, const List<String8>* b) {
    if (a->size() != b->size()) return false;
    auto i = a->begin();
    for (auto j = b->begin(); j != b->end(); ++i, ++j) {
        if (bytesOf(*i) != bytesOf(*j)) return false;
    }
    return true;
}

std::string mapCount(size_t n) { return std::to_string(n) + (n == 1 ? " map" : " maps"); }

// Where, inside a map that is an element of a map array, something holds a
// backslash that the reader takes for the one between the outer array's
// maps (maptext::lossesOf()): the path and what holds it, or an empty path.
std::pair<std::string, std::string> backslashInside(const FlattenableMap& map,
                                                    const std::string& parent) {
    using android::maptext::ValueLosses;
    for (size_t i = 0; i < map.size(); ++i) {
        const std::string path = entryPath(parent, bytesOf(map.keyAt(i)));
        const TypedValue& value = *map.valueAt(i);
        if (android::maptext::keyLoses(map.keyAt(i), true)) return {path, "the key holds '\\'"};
        const ValueLosses losses = android::maptext::lossesOf(value, true);
        if (losses.has(android::maptext::kBackslashInString)) {
            return {path, "the string holds '\\'"};
        }
        if (losses.has(android::maptext::kBackslashInStringElement)) {
            return {path, "a string element holds '\\'"};
        }
        if (value.mType != TypedValue::TYPE_MAP_ARRAY) continue;
        const List<sp<FlattenableMap>>& maps = *value.mValue.mapList;
        if (losses.has(android::maptext::kMapArrayInElement)) {
            return {path, "a map array of " + mapCount(maps.size()) +
                              " is written with '\\' between its maps"};
        }
        if (!maps.empty()) {
            auto found = backslashInside(**maps.begin(), path + "[0]");
            if (!found.first.empty()) return found;
        }
    }
    return {"", ""};
}

// The first difference between the map built and the map read back from its
// text, as "key <path>: <what and why>", or the empty text.
// Where an entry stands, made into its path (as messages name it) only for
// a message: the key, in the map at `index` of the map array of the entry
// `array`, or in the map of the whole text when `array` is null.
struct EntryPlace {
    const EntryPlace* array;
    size_t index;
    std::string_view key;

    std::string path() const {
        return entryPath(array != nullptr ? elementPath(array->path(), index) : "", key);
    }
};

std::string_view viewOf(const String8& s) { return std::string_view(s.c_str(), s.length()); }

std::string firstDifference(const FlattenableMap& built, const FlattenableMap& back,
                            const EntryPlace* array, size_t index);

// The first difference between the maps of a map array built and read back.
std::string mapArrayDifference(const TypedValue& built, const TypedValue& back,
                               const EntryPlace& place) {
    const List<sp<FlattenableMap>>& maps = *built.mValue.mapList;
    const List<sp<FlattenableMap>>& read = *back.mValue.mapList;
    if (maps.size() != read.size()) {
        const std::string path = place.path();
        std::string cause;
        size_t index = 0;
        for (const sp<FlattenableMap>& m : maps) {
            const auto found = backslashInside(*m, elementPath(path, index++));
            if (!found.first.empty()) {
                cause = " because of key " + found.first + ": " + found.second +
                        ", and inside a map of a map array the reader cuts at every '\\'";
                break;
            }
        }
        if (android::maptext::lossesOf(built, false).has(android::maptext::kOneEmptyElement)) {
            cause =
                ": a map array of one map without entries is written as [], which reads back "
                "without maps";
        }
        return "key " + path + ": the map array of " + mapCount(maps.size()) +
               " would read back as " + mapCount(read.size()) + cause;
    }
    auto j = read.begin();
    size_t index = 0;
    for (const sp<FlattenableMap>& m : maps) {
        std::string d = firstDifference(*m, **j++, &place, index++);
        if (!d.empty()) return d;
    }
    return "";
}

// Why a string or string[] value reads back otherwise: the only way the
// reader changes one that set() accepted.
const char kSwallowRule[] =
    ": a value beginning with '[' runs to the ']' that matches it, here in a later entry, and "
    "swallows the entries up to it";

std::string elementCount(size_t n) {
    return std::to_string(n) + (n == 1 ? " element" : " elements");
}

// Why a string[] value that reads back as a string[] has other elements: an
// element holding ',', or a lone empty element; empty when neither.
std::string stringArrayCause(const TypedValue& built, size_t readBack) {
    const List<String8>& strings = *built.mValue.stringList;
    const std::string counts = " of " + elementCount(strings.size()) + " would read back as " +
                               elementCount(readBack) + ": ";
    const android::maptext::ValueLosses losses = android::maptext::lossesOf(built, false);
    if (losses.has(android::maptext::kOneEmptyElement)) {
        return counts +
               "an array of one empty string is written as [], which reads back without "
               "elements";
    }
    if (!losses.has(android::maptext::kCommaInStringElement)) return "";
    auto element = strings.begin();
    for (size_t i = 0; i < losses.commaElement; ++i) ++element;
    return counts + "element " + std::to_string(losses.commaElement) + " " +
           describeText(bytesOf(*element)) + " holds ',', which the text writes between elements";
}

// kSwallowRule when the value `built` is one that later entries' brackets
// swallow, else "".
const char* swallowCause(const TypedValue& built) {
    return android::maptext::lossesOf(built, false).has(android::maptext::kUnclosedBracket)
               ? kSwallowRule
               : "";
}

std::string valueDifference(const TypedValue& a, const TypedValue& b, const EntryPlace& place) {
    if (a.mType != b.mType) {
        return "key " + place.path() + ": the " + typeName(a.mType) + " value would read back as " +
               (typeName(b.mType) ? typeName(b.mType) : "a value of another type") +
               swallowCause(a);
    }
    bool same = true;
    switch (typeIdOf(a.mType)) {
        case TypeId::kInt32: same = a.mValue.int32Value == b.mValue.int32Value; break;
        case TypeId::kInt64: same = a.mValue.int64Value == b.mValue.int64Value; break;
        case TypeId::kFloat: same = sameFloat(floatAsWritten(a), b.mValue.floatValue); break;
        case TypeId::kBool: same = a.mValue.boolValue == b.mValue.boolValue; break;
        case TypeId::kString:
            same = bytesOf(*a.mValue.stringValue) == bytesOf(*b.mValue.stringValue);
            break;
        case TypeId::kInt32Array: same = sameList(a.mValue.int32List, b.mValue.int32List); break;
        case TypeId::kInt64Array: same = sameList(a.mValue.int64List, b.mValue.int64List); break;
        case TypeId::kUint64Array: same = sameList(a.mValue.uint64List, b.mValue.uint64List); break;
        case TypeId::kStringArray: {
            same = sameStrings(a.mValue.stringList, b.mValue.stringList);
            if (same) break;
            const std::string cause = stringArrayCause(a, b.mValue.stringList->size());
            if (!cause.empty()) return "key " + place.path() + ": the string[] value" + cause;
            break;
        }
        case TypeId::kMapArray: return mapArrayDifference(a, b, place);
    }
    if (same) return "";
    return "key " + place.path() + ": the " + typeName(a.mType) + " value would read back as " +
           describeText(bytesOf(b.toString())) + swallowCause(a);
}

std::string firstDifference(const FlattenableMap& built, const FlattenableMap& back,
                            const EntryPlace* array, size_t index) {
    // Both in key order: an entry read back the same stands at the same place.
    bool samePlaces = built.size() == back.size();
    for (size_t i = 0; i < built.size(); ++i) {
        const EntryPlace place{array, index, viewOf(built.keyAt(i))};
        const bool samePlace = samePlaces && back.keyAt(i) == built.keyAt(i);
        samePlaces = samePlace;
        const sp<TypedValue>& read = samePlace ? back.valueAt(i) : back.get(built.keyAt(i).c_str());
        if (read == nullptr) {
            return "key " + place.path() +
                   ": the entry would not read back: a value before it that "
                   "begins with '[' runs to a ']' after it and swallows it";
        }
        std::string d = valueDifference(*built.valueAt(i), *read, place);
        if (!d.empty()) return d;
    }
    for (size_t i = 0; !samePlaces && i < back.size(); ++i) {
        if (!built.contains(back.keyAt(i).c_str())) {
            return "key " + EntryPlace{array, index, viewOf(back.keyAt(i))}.path() +
                   ": the text would read back with this entry, which the map does not hold";
        }
    }
    return "";
}

// ---- Encoding -------------------------------------------------------------------

// The map text of `object`, the whole map built, written and read back:
// throws InputError naming the first bad member, in the order of the
// members, or the first key, in key order, that would not read back the same.
std::string encodeWhole(const Value& object) {
    const RecordWatch watch;
    const sp<FlattenableMap> map = buildMap(object, "", 0);
    String8 text = map->flatten();
    if (watch.setsRefused() != 0) {
        throw InputError("the map refused an entry: " +
                         quotedLibraryLine(watch.lastRefusal().c_str()));
    }
    const sp<FlattenableMap> back = new FlattenableMap;
    back->unflatten(text);
    const std::string difference = firstDifference(*map, *back, nullptr, 0);
    if (!difference.empty()) throw InputError(difference + "; nothing written");
    return std::string(text.c_str(), text.length());
}

// The text of a map's entries, written and read back a chunk of entries at a
// time, so that only one chunk's entries are held as values. Each chunk is
// read with the heap budget of its own text (FlattenableMap::
// kHeapBytesPerTextByte per byte and kHeapBytesPerRead), so k chunks have
// (k - 1) * kHeapBytesPerRead bytes more than one read of the whole text: a
// text whose whole read would overrun its budget by less than that (only
// shapes of more than 32 bytes of objects per text byte, such as thousands
// of arrays of empty strings, come near) is not told apart.
class ChunkedText {
public:
    explicit ChunkedText(std::string& text) : mText(text) { mText.clear(); }

    // Adds `entry`, whose key is above every key added before; false when
    // a chunk does not read back the same (a refusal of the map shows in
    // encodeByEntries()).
    bool add(const EntryJson& entry) {
        setEntry(*mChunk, entry, "", 0);
        return mChunk->size() < kChunkEntries || flush();
    }

    // Ends the text; false as add() is, or when the reader, walking the
    // whole text, does not end an entry at the end of each chunk.
    bool finish() { return flush() && entriesEndAtChunks(); }

private:
    // Entries read back at a time: about 700 KB of text for entries of the
    // size decode --json writes for a log's maps.
    static constexpr size_t kChunkEntries = 16384;

    bool flush() {
        if (mChunk->size() == 0) return true;
        const RecordWatch watch;
        const String8 chunk = mChunk->flatten();
        mBack->unflatten(chunk);
        if (watch.readsNotExact() != 0 || !firstDifference(*mChunk, *mBack, nullptr, 0).empty()) {
            return false;
        }
        if (!mChunkEnds.empty()) mText += ';';
        mText.append(chunk.c_str(), chunk.length());
        mChunkEnds.push_back(mText.size());
        mChunk = new FlattenableMap;
        return true;
    }

    // Each chunk read back the same on its own; the whole text reads back the
    // same when, by the rules of FlattenableMap::unflatten() for where an
    // entry ends (valueEndSearchStart(), then the next ';'), an entry ends at
    // each chunk's end: a bracket that reaches past a chunk's end would carry
    // the reader past it. Keys hold no '=' (checkKey()).
    bool entriesEndAtChunks() const {
        using namespace android::maptext;
        const char* const begin = mText.data();
        const char* const end = begin + mText.size();
        std::unique_ptr<BracketMatches> matches;
        const char* cursor = begin;
        for (const size_t chunkEnd : mChunkEnds) {
            const char* entryEnd = cursor;
            while (entryEnd < begin + chunkEnd) {
                const char* const value = findFirst(cursor, end, '=') + 1;
                const char* const semicolon =
                    findFirst(valueEndSearchStart(value, end, matches), end, ';');
                entryEnd = semicolon != nullptr ? semicolon : end;
                cursor = entryEnd + 1;
            }
            if (entryEnd != begin + chunkEnd) return false;
        }
        return true;
    }

    std::string& mText;
    sp<FlattenableMap> mChunk = new FlattenableMap;
    const sp<FlattenableMap> mBack = new FlattenableMap;
    std::vector<size_t> mChunkEnds;  // offsets in mText
};

// The entries of `object`'s members in key order, when no two give the same
// key (else false).
bool entriesInKeyOrder(const Value& object, std::vector<EntryJson>& entries) {
    entries.reserve(object.size());
    object.forEachMember([&](const Member& m) { entries.push_back(readEntry(m, "")); });
    std::sort(entries.begin(), entries.end(),
              [](const EntryJson& a, const EntryJson& b) { return keyBefore(a.key, b.key); });
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].key == entries[i - 1].key) return false;
    }
    return true;
}

// The map text of `object` built one chunk of entries at a time in key
// order, never the whole map. False, with `text` unspecified, when anything
// is not as it should be, from a bad member or a member repeated to a
// refusal of the map or a read not whole and exact: encodeWhole() then says
// what, as only the whole map can. Members whose keys do not ascend are
// sorted first.
bool encodeByEntries(const Value& object, std::string& text) {
    const RecordWatch watch;
    const auto nothingLost = [&watch] {
        return watch.setsRefused() == 0 && watch.readsNotExact() == 0;
    };
    {
        ChunkedText chunks(text);
        std::string previous;
        bool first = true, ascending = true, accepted = true;
        object.forEachMember([&](const Member& m) {
            if (!ascending || !accepted) return;
            const EntryJson entry = readEntry(m, "");
            ascending = first || keyBefore(previous, entry.key);
            first = false;
            if (ascending) accepted = chunks.add(entry);
            previous = entry.key;
        });
        if (!accepted) return false;
        if (ascending) return chunks.finish() && nothingLost();
    }
    std::vector<EntryJson> entries;
    if (!entriesInKeyOrder(object, entries)) return false;
    ChunkedText chunks(text);
    for (const EntryJson& entry : entries) {
        if (!chunks.add(entry)) return false;
    }
    return chunks.finish() && nothingLost();
}

}  // namespace

std::string encodeMapJson(const JsonDocument::Value& object, size_t room) {
    if (!object.isObject()) throw InputError("the JSON must be an object, one member per entry");
    std::string text;
    text.reserve(room + 1);  // and the newline of encodeJson()
    try {
        if (encodeByEntries(object, text)) return text;
    } catch (const InputError&) {
        // encodeWhole() names the first bad member in the order of the members.
    }
    return encodeWhole(object);
}

std::string encodeJson(std::string json) {
    const JsonDocument document(json);
    const size_t room = json.size();
    std::string().swap(json);  // the document holds what it needs
    std::string text = encodeMapJson(document.root(), room);
    text += '\n';
    return text;
}

namespace {

// The members of a line of encode --lines that wraps a map.
struct LineJson {
    std::optional<Value> map, prefix, line;
};

// The wrapper members of `object`, or no "map" when it is a map's object.
LineJson wrapperOf(const Value& object) {
    LineJson wrapper;
    bool other = false;
    object.forEachMember([&](const Member& m) {
        if (m.name == "map") {
            wrapper.map = m.value;
        } else if (m.name == "prefix") {
            wrapper.prefix = m.value;
        } else if (m.name == "line") {
            wrapper.line = m.value;
        } else {
            other = true;
        }
    });
    bool typedEntry = false;
    if (wrapper.map && wrapper.map->isObject()) {
        wrapper.map->forEachMember([&](const Member& m) { typedEntry |= m.name == "type"; });
    }
    if (other || !wrapper.map || !wrapper.map->isObject() || typedEntry) wrapper.map.reset();
    return wrapper;
}

// The "line" member of a wrapper line, as written, or "".
std::string logLineOf(const std::string& json) {
    try {
        const JsonDocument document(json);
        const LineJson wrapper = wrapperOf(document.root());
        if (wrapper.map && wrapper.line && wrapper.line->isNumber()) {
            return std::string(wrapper.line->text());
        }
    } catch (const InputError&) {
    }
    return "";
}

}  // namespace

std::string encodeLine(const std::string& json) {
    const JsonDocument document(json);
    const Value root = document.root();
    if (!root.isObject()) throw InputError("the JSON must be an object, one member per entry");
    const LineJson wrapper = wrapperOf(root);
    std::string prefix;
    if (wrapper.prefix && !readBytes(*wrapper.prefix, prefix, "")) {
        throw InputError(wrapper.prefix->describe() +
                         " is no string, which \"prefix\" needs (or {\"base64\": ...})");
    }
    if (wrapper.line && !wrapper.line->isNumber()) {
        throw InputError(wrapper.line->describe() + " is no number, which \"line\" needs");
    }
    if (prefix.find('\n') != std::string::npos) {
        throw InputError("the prefix holds a newline, which would split the line");
    }
    const std::string text = encodeMapJson(wrapper.map ? *wrapper.map : root);
    if (text.find('\n') != std::string::npos) {
        throw InputError(
            "the map text holds a newline (in a key or string), which would split the line");
    }
    return prefix + text + "\n";
}

size_t encodeLines(std::FILE* in, std::FILE* out, std::FILE* err) {
    size_t refused = 0;
    char* buffer = nullptr;
    size_t capacity = 0;
    ssize_t got;
    for (size_t number = 1; (got = ::getline(&buffer, &capacity, in)) >= 0; ++number) {
        std::string line(buffer, static_cast<size_t>(got));
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::string text;
        try {
            text = encodeLine(line);
        } catch (const InputError& e) {
            const std::string logLine = logLineOf(line);
            std::fprintf(err, "rivo-utils encode: line %zu%s: %s\n", number,
                         logLine.empty() ? "" : (" (log line " + logLine + ")").c_str(), e.what());
            ++refused;
            continue;
        }
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
            std::free(buffer);
            throw InputError("cannot write to standard output");
        }
    }
    const bool failed = std::ferror(in) != 0;
    std::free(buffer);
    if (failed) throw InputError("cannot read the input");
    return refused;
}

}  // namespace rivo_tool
