/*
 * Turns a JSON document into map text and hands it out only if that text reads back as the same
 * map. Members are built recursively: each gets its type from a typed entry or by inference, is
 * stored in a map of one entry, and then moves to the result in key order. The map is flattened,
 * the text is read into a second map, and the two are compared entry by entry. Refusals are thrown
 * as InputError, mostly with the path of the key. The library's log count is taken before building
 * and compared after flattening, so that order must stay.
 */
#include "Encode.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include <FlattenableMap.h>

#include "Json.h"
#include "LibraryLog.h"
#include "Text.h"

namespace rivo_tool {

using android::FlattenableMap;
using android::List;
using android::sp;
using android::String8;
using android::TypedValue;

namespace {

// Does not return, so a caller needs no return or break after it, as in the switch of
// inferredType.
[[noreturn]] void fail(const std::string& path, const std::string& problem) {
    throw InputError("key " + path + ": " + problem);
}

std::string describe(const Json& v) {
    // dump() escapes line breaks and control characters, so the text stays on one line; 40 bytes
    // are shown whole, 41 become the first 40 and "...".
    std::string text = v.dump();
    if (text.size() > 40) text = text.substr(0, 40) + "...";
    return text;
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

// A JSON integer, or in a typed entry a decimal string, within [min, max].
template <typename T>
T readInteger(const Json& v, T min, T max, const std::string& path, const char* type) {
    // Stays false until a branch has shown the value to fit, so `result` may hold a wrapped cast
    // for a moment but is returned only when the value is in range.
    bool inRange = false;
    T result = 0;
    // Unsigned comes first because is_number_integer() is true for unsigned numbers too, and
    // reading one above the int64 range as signed would turn it negative.
    if (v.is_number_unsigned()) {
        const std::uint64_t u = v.get<std::uint64_t>();
        inRange = u <= static_cast<std::uint64_t>(max);
        result = static_cast<T>(u);
    } else if (v.is_number_integer()) {
        const std::int64_t s = v.get<std::int64_t>();
        // A non-negative value is compared unsigned, since the uint64 maximum cast to int64 would
        // be -1; a negative one can fit only a signed T. So -1 passes for int32 and fails for
        // uint64.
        inRange = s >= 0 ? static_cast<std::uint64_t>(s) <= static_cast<std::uint64_t>(max)
                         : std::is_signed<T>::value && s >= static_cast<std::int64_t>(min);
        result = static_cast<T>(s);
    } else if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        const char* end = text.data() + text.size();
        // from_chars takes no leading blank, plus sign or base prefix: "0x1f" parses as 0 and
        // stops at the x, so it is no integer. Too many digits for T, such as "99999999999" for
        // int32, give result_out_of_range with the pointer at `end`; neither branch below is
        // taken, inRange stays false and the range message follows.
        const auto parsed = std::from_chars(text.data(), end, result);
        if (parsed.ec == std::errc() && parsed.ptr == end && !text.empty()) {
            inRange = result >= min && result <= max;
        } else if (parsed.ec != std::errc::result_out_of_range || parsed.ptr != end) {
            fail(path, describe(v) + " is no decimal integer");
        }
    } else {
        fail(path, describe(v) + " is no integer, which " + type + " needs");
    }
    if (!inRange) fail(path, describe(v) + " is outside the " + type + " range");
    return result;
}

// A JSON number, or a string that strtof reads whole ("inf", "-nan", ...).
float readFloat(const Json& v, const std::string& path) {
    float result;
    if (v.is_number_float()) {
        result = v.get<float>();  // finite: the parser refuses numbers that overflow
    } else if (v.is_number_unsigned()) {
        // An integer that a float cannot hold is rounded without an error: 16777217 becomes
        // 16777216.
        result = static_cast<float>(v.get<std::uint64_t>());
    } else if (v.is_number_integer()) {
        result = static_cast<float>(v.get<std::int64_t>());
    } else if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        char* end = nullptr;
        // strtof sets errno on a range error but does not clear it on success, so an old ERANGE
        // would count as this call's.
        errno = 0;
        result = std::strtof(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size()) {
            fail(path, describe(v) + " is no float");
        }
        // ERANGE alone is not enough: underflow can set it as well, and "1e-50" is accepted as a
        // value at or near zero. Infinity alone is not enough either, since "inf" is a legal
        // spelling; "1e39" has both and is refused.
        if (errno == ERANGE && std::isinf(result))
            fail(path, describe(v) + " is outside the float range");
    } else {
        fail(path, describe(v) + " is no number, which float needs");
    }
    return result;
}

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

const Json& arrayOf(const Json& v, const std::string& path, const char* type) {
    if (!v.is_array()) fail(path, describe(v) + " is no array, which " + type + " needs");
    return v;
}

// Declared ahead because setMapArray calls it for each nested map and it reaches setMapArray again
// through setTyped.
sp<FlattenableMap> buildMap(const Json& object, const std::string& path, int depth);

template <typename T>
T readInteger(const Json& v, const std::string& path, const char* type) {
    return readInteger<T>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), path,
                          type);
}

// Stores one of the five single values of type `code`.
void setSingle(FlattenableMap& map, const std::string& key, int32_t code, const Json& v,
               const std::string& path) {
    const char* type = typeName(code);
    // The C++ type of the argument picks the set() overload and with it the stored type, so
    // readInteger<long long> on 5 gives an int64 entry where readInteger<int> gives an int32.
    switch (code) {
        case TypedValue::TYPE_INT32: map.set(key.c_str(), readInteger<int>(v, path, type)); return;
        case TypedValue::TYPE_INT64:
            map.set(key.c_str(), readInteger<long long>(v, path, type));
            return;
        case TypedValue::TYPE_FLOAT: map.set(key.c_str(), readFloat(v, path)); return;
        case TypedValue::TYPE_BOOL:
            if (!v.is_boolean()) fail(path, describe(v) + " is no boolean, which bool needs");
            map.set(key.c_str(), v.get<bool>());
            return;
        case TypedValue::TYPE_STRING: {
            if (!v.is_string()) fail(path, describe(v) + " is no string, which string needs");
            const std::string& s = v.get_ref<const std::string&>();
            checkString(s, path, true);
            map.set(key.c_str(), String8(s.data(), s.size()));
            return;
        }
    }
}

// Stores an array of integers of type T, each read as `elementType`.
template <typename T>
void setIntegerArray(FlattenableMap& map, const std::string& key, int32_t code, const Json& v,
                     const std::string& path, const char* elementType) {
    List<T> list;
    // An element that fails ends the whole entry before anything is stored, and the message names
    // the array, not the element's index.
    for (const Json& e : arrayOf(v, path, typeName(code))) {
        list.push_back(readInteger<T>(e, path, elementType));
    }
    setList(map, key, list, code);
}

void setStringArray(FlattenableMap& map, const std::string& key, const Json& v,
                    const std::string& path) {
    // Elements with '=' or ';' are let through here; whether they survive the text is settled when
    // encodeJson reads it back.
    List<String8> list;
    for (const Json& e : arrayOf(v, path, "string[]")) {
        if (!e.is_string()) fail(path, describe(e) + " is no string, which string[] needs");
        const std::string& s = e.get_ref<const std::string&>();
        checkString(s, path, false);  // the map does not test array elements
        list.push_back(String8(s.data(), s.size()));
    }
    setList(map, key, list, TypedValue::TYPE_STRING_ARRAY);
}

void setMapArray(FlattenableMap& map, const std::string& key, const Json& v,
                 const std::string& path, int depth) {
    List<sp<FlattenableMap>> list;
    size_t index = 0;
    for (const Json& e : arrayOf(v, path, "map[]")) {
        // The element's path, such as "streams[1]", becomes the parent of the paths below it, so
        // an error deep down names the way from the top.
        const std::string mapPath = elementPath(path, index++);
        if (!e.is_object()) fail(mapPath, describe(e) + " is no object, which map[] needs");
        list.push_back(buildMap(e, mapPath, depth + 1));
    }
    setList(map, key, list, TypedValue::TYPE_MAP_ARRAY);
}

// Stores the value `v` of type `code` under `key`, for a map at `depth`.
void setTyped(FlattenableMap& map, const std::string& key, int32_t code, const Json& v,
              const std::string& path, int depth) {
    switch (code) {
        case TypedValue::TYPE_INT32_ARRAY:
            setIntegerArray<int>(map, key, code, v, path, "int32");
            return;
        case TypedValue::TYPE_INT64_ARRAY:
            setIntegerArray<long long>(map, key, code, v, path, "int64");
            return;
        case TypedValue::TYPE_UINT64_ARRAY:
            setIntegerArray<unsigned long long>(map, key, code, v, path, "uint64");
            return;
        case TypedValue::TYPE_STRING_ARRAY: setStringArray(map, key, v, path); return;
        case TypedValue::TYPE_MAP_ARRAY: setMapArray(map, key, v, path, depth); return;
        default: setSingle(map, key, code, v, path);
    }
}

// Expects an integer. Unsigned values are tested as such first: 18446744073709551615 read as int64
// would be -1 and seem to fit.
bool fitsInt32(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::numeric_limits<int>::max();
    const std::int64_t s = v.get<std::int64_t>();
    return s >= std::numeric_limits<int>::min() && s <= std::numeric_limits<int>::max();
}

bool fitsInt64(const Json& v) {
    return !v.is_number_unsigned() ||
           v.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<long long>::max());
}

// The type a plain JSON value stands for.
int32_t inferredType(const Json& v, const std::string& path) {
    switch (v.type()) {
        case Json::value_t::boolean: return TypedValue::TYPE_BOOL;
        case Json::value_t::string: return TypedValue::TYPE_STRING;
        case Json::value_t::number_float: return TypedValue::TYPE_FLOAT;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            // The narrowest type wins: 5 is int32 and 3000000000 is int64, while
            // 9223372036854775808 is refused because no single uint64 type is inferred.
            if (fitsInt32(v)) return TypedValue::TYPE_INT32;
            if (fitsInt64(v)) return TypedValue::TYPE_INT64;
            fail(path, describe(v) + " is above the int64 range");
        case Json::value_t::array: {
            if (v.empty()) {
                fail(path,
                     "the type of an empty array cannot be inferred; write it as "
                     "{\"type\": \"int32[]\", \"value\": []} or the like");
            }
            // The flags that start true are cleared by an element that breaks them, so an empty
            // array would count as all strings, all objects and all integers at once; hence the
            // refusal above.
            bool allIntegers = true, allStrings = true, allObjects = true;
            bool allInt32 = true, allInt64 = true, anyNegative = false;
            for (const Json& e : v) {
                allStrings = allStrings && e.is_string();
                allObjects = allObjects && e.is_object();
                allIntegers = allIntegers && e.is_number_integer();
                if (!e.is_number_integer()) continue;
                allInt32 = allInt32 && fitsInt32(e);
                allInt64 = allInt64 && fitsInt64(e);
                anyNegative = anyNegative || (!e.is_number_unsigned() && e.get<std::int64_t>() < 0);
            }
            if (allStrings) return TypedValue::TYPE_STRING_ARRAY;
            if (allObjects) return TypedValue::TYPE_MAP_ARRAY;
            // From narrow to wide: [1, 3000000000] is int64[], [1, 9223372036854775808] is
            // uint64[], and [-1, 9223372036854775808] fits neither and is refused, as is [1, 2.5],
            // since no array type for floats is inferred.
            if (allIntegers && allInt32) return TypedValue::TYPE_INT32_ARRAY;
            if (allIntegers && allInt64) return TypedValue::TYPE_INT64_ARRAY;
            if (allIntegers && !anyNegative) return TypedValue::TYPE_UINT64_ARRAY;
            fail(path,
                 "an array's elements must be all integers (in the int64 or the uint64 "
                 "range), all strings or all objects");
        }
        case Json::value_t::object:
            fail(path,
                 "an object is a map only as an element of an array (map[]), or a typed "
                 "entry {\"type\": ..., \"value\": ...}");
        default: fail(path, describe(v) + " has no map type");
    }
}

// The type code of a typed entry, or 0 for a plain value. An object of the
// one member "type", naming a type, is a typed entry without its value.
int32_t typedEntryCode(const Json& v, const std::string& path) {
    // A typed entry has exactly the members "type" and "value", with "type" a string. For an
    // object that gives 0, inferredType then throws with a message that shows the typed form.
    // Elements of a map array do not come through here themselves, so {"type": "a", "value": 1} in
    // such an array is a map of two entries.
    if (!v.is_object() || !v.contains("type")) return 0;
    const Json& type = v["type"];
    if (!type.is_string()) return 0;
    if (v.size() == 1 && typeCode(type.get_ref<const std::string&>()) != 0) {
        fail(path, "a typed entry needs \"value\" beside \"type\": {\"type\": " + describe(type) +
                       ", \"value\": ...}");
    }
    if (v.size() != 2 || !v.contains("value")) return 0;
    const int32_t code = typeCode(type.get_ref<const std::string&>());
    // 0 must not be returned for an unknown name, since the caller takes 0 for a plain value.
    if (code == 0) fail(path, "unknown type name " + describe(type));
    return code;
}

// The byte order of the map's keys (strcmp's: bytes as unsigned values).
bool keyBefore(const std::string& a, const std::string& b) { return a < b; }

sp<FlattenableMap> buildMap(const Json& object, const std::string& path, int depth) {
    // The top map has depth 0 and each map array around a map adds one. An empty map passes at the
    // limit, because the reader leaving it empty loses nothing.
    if (depth >= FlattenableMap::kMaxNestingDepth && !object.empty()) {
        fail(path, "this map is nested " + std::to_string(depth) +
                       " map arrays deep, where the map text reader leaves maps empty");
    }
    // Each value is built on its own, in the order of the members (so the
    // first bad member is the one reported), then all are stored in key
    // order: storing in key order appends, where storing in any other order
    // would move the entries after each new key.
    std::vector<std::pair<std::string, sp<TypedValue>>> values;
    values.reserve(object.size());
    for (const auto& member : object.items()) {
        const std::string& key = member.key();
        const std::string keyPath = entryPath(path, key);
        checkKey(key, keyPath);
        const Json& v = member.value();
        // A map of one entry lets set() do its own tests and pick the type; `one` is then asked
        // for what it took.
        const sp<FlattenableMap> one = new FlattenableMap;
        const int32_t typed = typedEntryCode(v, keyPath);
        if (typed != 0) {
            setTyped(*one, key, typed, v["value"], keyPath, depth);
        } else {
            setTyped(*one, key, inferredType(v, keyPath), v, keyPath, depth);
        }
        // An empty `one` means that set() stored nothing. The entry is skipped here without an
        // error, and encodeJson throws if the library log has grown. The sp in `values` keeps the
        // value alive after `one` is gone.
        if (one->size() == 1) values.emplace_back(key, one->valueAt(0));
    }
    std::sort(values.begin(), values.end(),
              [](const auto& a, const auto& b) { return keyBefore(a.first, b.first); });
    sp<FlattenableMap> map = new FlattenableMap;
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
// maps: the path and what holds it, or an empty path.
std::pair<std::string, std::string> backslashInside(const FlattenableMap& map,
                                                    const std::string& parent) {
    for (size_t i = 0; i < map.size(); ++i) {
        const std::string path = entryPath(parent, bytesOf(map.keyAt(i)));
        const TypedValue& value = *map.valueAt(i);
        if (bytesOf(map.keyAt(i)).find('\\') != std::string::npos) {
            return {path, "the key holds '\\'"};
        }
        switch (value.mType) {
            case TypedValue::TYPE_STRING:
                if (bytesOf(*value.mValue.stringValue).find('\\') != std::string::npos) {
                    return {path, "the string holds '\\'"};
                }
                break;
            case TypedValue::TYPE_STRING_ARRAY:
                for (const String8& e : *value.mValue.stringList) {
                    if (bytesOf(e).find('\\') != std::string::npos) {
                        return {path, "a string element holds '\\'"};
                    }
                }
                break;
            case TypedValue::TYPE_MAP_ARRAY: {
                const List<sp<FlattenableMap>>& maps = *value.mValue.mapList;
                // An array of two or more maps has a separator between them whatever they hold, so
                // no further search is needed.
                if (maps.size() >= 2) {
                    return {path, "a map array of " + mapCount(maps.size()) +
                                      " is written with '\\' between its maps"};
                }
                // A lone map has no separator of its own, but its text lies inside the outer array
                // too, so what it holds is searched the same way.
                if (!maps.empty()) {
                    auto found = backslashInside(**maps.begin(), path + "[0]");
                    if (!found.first.empty()) return found;
                }
                break;
            }
        }
    }
    return {"", ""};
}

// The first difference between the map built and the map read back from its
// text, as "key <path>: <what and why>", or the empty text.
std::string firstDifference(const FlattenableMap& built, const FlattenableMap& back,
                            const std::string& parent);

// The first difference between the maps of a map array built and read back.
std::string mapArrayDifference(const List<sp<FlattenableMap>>& maps,
                               const List<sp<FlattenableMap>>& read, const std::string& path) {
    if (maps.size() != read.size()) {
        // The cause is looked for in the maps as built, since those read back may be cut in the
        // wrong places. When no backslash is found, it stays empty and the message gives the
        // counts alone.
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
        return "key " + path + ": the map array of " + mapCount(maps.size()) +
               " would read back as " + mapCount(read.size()) + cause;
    }
    auto j = read.begin();
    size_t index = 0;
    for (const sp<FlattenableMap>& m : maps) {
        std::string d = firstDifference(*m, **j++, elementPath(path, index++));
        if (!d.empty()) return d;
    }
    return "";
}

// Why a string or string[] value reads back otherwise: the only way the
// reader changes one that set() accepted.
const char kSwallowRule[] =
    ": a value beginning with '[' runs to the ']' that matches it, here in a later entry, and "
    "swallows the entries up to it";

std::string valueDifference(const TypedValue& a, const TypedValue& b, const std::string& path) {
    const bool textual =
        a.mType == TypedValue::TYPE_STRING || a.mType == TypedValue::TYPE_STRING_ARRAY;
    // The types are compared before the values because the switch reads both through the field
    // that belongs to the type of `a`.
    if (a.mType != b.mType) {
        return "key " + path + ": the " + typeName(a.mType) + " value would read back as " +
               (typeName(b.mType) ? typeName(b.mType) : "a value of another type") +
               (textual ? kSwallowRule : "");
    }
    bool same = true;
    switch (a.mType) {
        case TypedValue::TYPE_INT32: same = a.mValue.int32Value == b.mValue.int32Value; break;
        case TypedValue::TYPE_INT64: same = a.mValue.int64Value == b.mValue.int64Value; break;
        case TypedValue::TYPE_FLOAT:
            same = sameFloat(floatAsWritten(a), b.mValue.floatValue);
            break;
        case TypedValue::TYPE_BOOL: same = a.mValue.boolValue == b.mValue.boolValue; break;
        case TypedValue::TYPE_STRING:
            same = bytesOf(*a.mValue.stringValue) == bytesOf(*b.mValue.stringValue);
            break;
        case TypedValue::TYPE_INT32_ARRAY:
            same = sameList(a.mValue.int32List, b.mValue.int32List);
            break;
        case TypedValue::TYPE_INT64_ARRAY:
            same = sameList(a.mValue.int64List, b.mValue.int64List);
            break;
        case TypedValue::TYPE_UINT64_ARRAY:
            same = sameList(a.mValue.uint64List, b.mValue.uint64List);
            break;
        case TypedValue::TYPE_STRING_ARRAY:
            same = sameStrings(a.mValue.stringList, b.mValue.stringList);
            break;
        case TypedValue::TYPE_MAP_ARRAY:
            return mapArrayDifference(*a.mValue.mapList, *b.mValue.mapList, path);
    }
    if (same) return "";
    return "key " + path + ": the " + typeName(a.mType) + " value would read back as " +
           describe(Json(bytesOf(b.toString()))) + (textual ? kSwallowRule : "");
}

std::string firstDifference(const FlattenableMap& built, const FlattenableMap& back,
                            const std::string& parent) {
    // Entries of `built` come first, so a lost or changed entry is reported before an added one;
    // the second loop is needed because the first cannot see keys that only `back` holds.
    for (size_t i = 0; i < built.size(); ++i) {
        const std::string path = entryPath(parent, bytesOf(built.keyAt(i)));
        const sp<TypedValue>& read = back.get(built.keyAt(i).c_str());
        if (read == nullptr) {
            return "key " + path +
                   ": the entry would not read back: a value before it that "
                   "begins with '[' runs to a ']' after it and swallows it";
        }
        std::string d = valueDifference(*built.valueAt(i), *read, path);
        if (!d.empty()) return d;
    }
    for (size_t i = 0; i < back.size(); ++i) {
        if (!built.contains(back.keyAt(i).c_str())) {
            return "key " + entryPath(parent, bytesOf(back.keyAt(i))) +
                   ": the text would read back with this entry, which the map does not hold";
        }
    }
    return "";
}

}  // namespace

std::string encodeJson(const std::string& json) {
    Json document;
    try {
        document = Json::parse(json);
    } catch (const Json::exception& e) {  // syntax errors, number overflow
        std::string message = e.what();
        // The JSON library starts its messages with a bracketed identifier, which is cut off; a
        // message without one is kept whole.
        const size_t start = message.find("] ");
        if (message.compare(0, 1, "[") == 0 && start != std::string::npos) {
            message = message.substr(start + 2);
        }
        throw InputError("invalid JSON: " + message);
    }
    if (!document.is_object()) throw InputError("the JSON must be an object, one member per entry");
    // The count is taken before building because lines logged by earlier work would otherwise
    // count against this document.
    const size_t logged = libraryLogCount();
    const sp<FlattenableMap> map = buildMap(document, "", 0);
    String8 text = map->flatten();
    // Covers both building and flattening; of several new lines, the last is the one quoted.
    if (libraryLogCount() != logged) {
        throw InputError("the map refused an entry: " + libraryLogLines().back());
    }
    const sp<FlattenableMap> back = new FlattenableMap;
    // Reads the text before the final newline is added, so that what is compared is exactly what
    // flatten() gave.
    back->unflatten(text);
    const std::string difference = firstDifference(*map, *back, "");
    if (!difference.empty()) throw InputError(difference + "; nothing written");
    return std::string(text.c_str(), text.length()) + "\n";
}

}  // namespace rivo_tool
