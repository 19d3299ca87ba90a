#include "Decode.h"

#include <cmath>
#include <string>

#include "Json.h"
#include "Text.h"

namespace rivo_tool {

using android::FlattenableMap;
using android::List;
using android::sp;
using android::String8;
using android::TypedValue;

namespace {

std::string view(const String8& s) { return std::string(s.c_str(), s.length()); }

// The path of an entry in messages: "key", "outer[1].key".
std::string entryPath(const std::string& parent, const String8& key) {
    const std::string shown = displayKey(view(key));
    return parent.empty() ? shown : parent + "." + shown;
}

// ---- Tree --------------------------------------------------------------------

template <typename T, typename Format>
std::string listText(const List<T>* list, Format format) {
    std::string out = "[";
    bool first = true;
    for (const T& element : *list) {
        if (!first) out += ", ";
        first = false;
        out += format(element);
    }
    return out + "]";
}

void writeTree(const FlattenableMap& map, size_t indent, std::string& out) {
    const std::string pad(indent, ' ');
    for (size_t i = 0; i < map.size(); ++i) {
        const TypedValue& value = *map.valueAt(i);
        const char* type = typeName(value.mType);
        out += pad + displayKey(view(map.keyAt(i))) + ": " + (type ? type : "?") + " ";
        switch (value.mType) {
            case TypedValue::TYPE_STRING:
                out += quote(view(*value.mValue.stringValue));
                break;
            case TypedValue::TYPE_INT32_ARRAY:
                out += listText(value.mValue.int32List, [](int v) { return std::to_string(v); });
                break;
            case TypedValue::TYPE_INT64_ARRAY:
                out += listText(value.mValue.int64List,
                                [](long long v) { return std::to_string(v); });
                break;
            case TypedValue::TYPE_UINT64_ARRAY:
                out += listText(value.mValue.uint64List,
                                [](unsigned long long v) { return std::to_string(v); });
                break;
            case TypedValue::TYPE_STRING_ARRAY:
                out += listText(value.mValue.stringList,
                                [](const String8& v) { return quote(view(v)); });
                break;
            case TypedValue::TYPE_MAP_ARRAY: {
                const List<sp<FlattenableMap>>& maps = *value.mValue.mapList;
                out += "(" + std::to_string(maps.size()) + ")\n";
                size_t index = 0;
                for (const sp<FlattenableMap>& nested : maps) {
                    out += pad + "  [" + std::to_string(index++) + "]";
                    out += nested->size() == 0 ? " (empty)\n" : "\n";
                    writeTree(*nested, indent + 4, out);
                }
                continue;
            }
            default:  // int32, int64, float, bool: the map text's own form
                out += view(value.toString());
        }
        out += '\n';
    }
}

// ---- JSON --------------------------------------------------------------------

std::string utf8OrThrow(const String8& text, const std::string& path, const char* what) {
    std::string s = view(text);
    const size_t bad = firstInvalidUtf8(s);
    if (bad != s.size()) {
        throw InputError("key " + path + ": " + what + " is not valid UTF-8 (byte " +
                         std::to_string(bad) + "), which JSON cannot carry");
    }
    return s;
}

// An int64 value or uint64[] element: a number when a double holds it
// exactly, a decimal string otherwise.
Json exactInteger(long long v) {
    const long long limit = static_cast<long long>(kMaxExactJsonInteger);
    return v >= -limit && v <= limit ? Json(v) : Json(std::to_string(v));
}
Json exactInteger(unsigned long long v) {
    return v <= kMaxExactJsonInteger ? Json(v) : Json(std::to_string(v));
}

Json floatJson(float v) {
    if (std::isfinite(v)) return Json(v);
    if (std::isinf(v)) return Json(v < 0 ? "-inf" : "inf");
    return Json(std::signbit(v) ? "-nan" : "nan");
}

Json mapJson(const FlattenableMap& map, const std::string& parent);

Json valueJson(const TypedValue& value, const std::string& path) {
    switch (value.mType) {
        case TypedValue::TYPE_INT32: return Json(value.mValue.int32Value);
        case TypedValue::TYPE_INT64: return exactInteger(static_cast<long long>(value.mValue.int64Value));
        case TypedValue::TYPE_FLOAT: return floatJson(value.mValue.floatValue);
        case TypedValue::TYPE_BOOL: return Json(value.mValue.boolValue);
        case TypedValue::TYPE_STRING:
            return Json(utf8OrThrow(*value.mValue.stringValue, path, "the string"));
        case TypedValue::TYPE_INT32_ARRAY: {
            Json array = Json::array();
            for (int v : *value.mValue.int32List) array.push_back(v);
            return array;
        }
        case TypedValue::TYPE_INT64_ARRAY: {
            Json array = Json::array();
            for (long long v : *value.mValue.int64List) array.push_back(exactInteger(v));
            return array;
        }
        case TypedValue::TYPE_UINT64_ARRAY: {
            Json array = Json::array();
            for (unsigned long long v : *value.mValue.uint64List) array.push_back(exactInteger(v));
            return array;
        }
        case TypedValue::TYPE_STRING_ARRAY: {
            Json array = Json::array();
            for (const String8& v : *value.mValue.stringList) {
                array.push_back(utf8OrThrow(v, path, "a string element"));
            }
            return array;
        }
        case TypedValue::TYPE_MAP_ARRAY: {
            Json array = Json::array();
            size_t index = 0;
            for (const sp<FlattenableMap>& nested : *value.mValue.mapList) {
                array.push_back(mapJson(*nested, path + "[" + std::to_string(index++) + "]"));
            }
            return array;
        }
        default:
            throw InputError("key " + path + ": value of unknown type " +
                             std::to_string(value.mType));
    }
}

Json mapJson(const FlattenableMap& map, const std::string& parent) {
    Json object = Json::object();
    for (size_t i = 0; i < map.size(); ++i) {
        const std::string path = entryPath(parent, map.keyAt(i));
        const TypedValue& value = *map.valueAt(i);
        Json entry = Json::object();
        Json content = valueJson(value, path);  // throws for a type none of the ten
        entry["type"] = typeName(value.mType);
        entry["value"] = std::move(content);
        object[utf8OrThrow(map.keyAt(i), path, "the key")] = std::move(entry);
    }
    return object;
}

}  // namespace

std::string decodeTree(const FlattenableMap& map) {
    std::string out;
    writeTree(map, 0, out);
    return out;
}

std::string decodeJson(const FlattenableMap& map, bool compact) {
    return mapJson(map, "").dump(compact ? -1 : 2) + "\n";
}

}  // namespace rivo_tool
