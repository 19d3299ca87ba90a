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

void writeTree(const FlattenableMap& map, size_t indent, std::string& out);

// "<type> <value>" of `value`, or for a map array its count and, on the
// lines after it, its maps, `indent` being that of the entry.
void writeTreeValue(const TypedValue& value, size_t indent, std::string& out) {
    const std::string pad(indent, ' ');
    const char* type = typeName(value.mType);
    out += std::string(type ? type : "?") + " ";
    switch (value.mType) {
        case TypedValue::TYPE_STRING: out += quote(bytesOf(*value.mValue.stringValue)); break;
        case TypedValue::TYPE_INT32_ARRAY:
            out += listText(value.mValue.int32List, [](int v) { return std::to_string(v); });
            break;
        case TypedValue::TYPE_INT64_ARRAY:
            out += listText(value.mValue.int64List, [](long long v) { return std::to_string(v); });
            break;
        case TypedValue::TYPE_UINT64_ARRAY:
            out += listText(value.mValue.uint64List,
                            [](unsigned long long v) { return std::to_string(v); });
            break;
        case TypedValue::TYPE_STRING_ARRAY:
            out += listText(value.mValue.stringList,
                            [](const String8& v) { return quote(bytesOf(v)); });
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
            return;
        }
        default:  // int32, int64, float, bool: the map text's own form
            out += bytesOf(value.toString());
    }
    out += '\n';
}

void writeTree(const FlattenableMap& map, size_t indent, std::string& out) {
    const std::string pad(indent, ' ');
    for (size_t i = 0; i < map.size(); ++i) {
        out += pad + displayKey(bytesOf(map.keyAt(i))) + ": ";
        writeTreeValue(*map.valueAt(i), indent, out);
    }
}

// ---- JSON --------------------------------------------------------------------

std::string utf8OrThrow(const String8& text, const std::string& path, const char* what) {
    std::string s = bytesOf(text);
    const size_t bad = firstInvalidUtf8(s);
    if (bad != s.size()) {
        throw InputError("key " + path + ": " + what + " is not valid UTF-8 (byte " +
                         std::to_string(bad) + "), which JSON cannot carry");
    }
    return s;
}

// The typed JSON written straight from the map, in the bytes that
// nlohmann::basic_json::dump() writes for the document of one object per map
// and {"type", "value"} per entry (indented by two blanks, or compact), with
// no document built: scalars are formatted by the JSON library itself.
class JsonWriter {
public:
    JsonWriter(bool compact, std::string& out) : mCompact(compact), mOut(out) {}

    // The object of `map`'s entries, at nesting `level`.
    void map(const FlattenableMap& map, const std::string& parent, int level) {
        if (map.size() == 0) {
            mOut += "{}";
            return;
        }
        mOut += '{';
        for (size_t i = 0; i < map.size(); ++i) {
            if (i != 0) mOut += ',';
            const std::string path = entryPath(parent, bytesOf(map.keyAt(i)));
            // As the document did: the value's own faults are reported
            // before the key's.
            const bool keyIsUtf8 = firstInvalidUtf8(bytesOf(map.keyAt(i))) == map.keyAt(i).length();
            startMember(level + 1);
            if (keyIsUtf8) scalar(Json(bytesOf(map.keyAt(i))));
            mOut += mCompact ? ":" : ": ";
            entry(*map.valueAt(i), path, level + 1);
            if (!keyIsUtf8) utf8OrThrow(map.keyAt(i), path, "the key");
        }
        startMember(level);
        mOut += '}';
    }

    // The object {"type": <type name>, "value": <value>} of the entry at
    // `path`, at nesting `level`.
    void entry(const TypedValue& value, const std::string& path, int level) {
        const char* type = typeName(value.mType);
        if (type == nullptr) {
            throw InputError("key " + path + ": value of unknown type " +
                             std::to_string(value.mType));
        }
        mOut += '{';
        startMember(level + 1);
        mOut += mCompact ? "\"type\":" : "\"type\": ";
        scalar(Json(type));
        mOut += ',';
        startMember(level + 1);
        mOut += mCompact ? "\"value\":" : "\"value\": ";
        entryValue(value, path, level + 1);
        startMember(level);
        mOut += '}';
    }

private:
    // The line break and indentation before a member, element or closing
    // bracket at `level`.
    void startMember(int level) {
        if (mCompact) return;
        mOut += '\n';
        mOut.append(static_cast<size_t>(level) * 2, ' ');
    }

    void scalar(const Json& v) { mOut += v.dump(); }

    // An int64 value or uint64[] element: a number when a double holds it
    // exactly, a decimal string otherwise.
    void exactInteger(long long v) {
        const long long limit = static_cast<long long>(kMaxExactJsonInteger);
        if (v >= -limit && v <= limit) {
            mOut += std::to_string(v);
        } else {
            mOut += '"' + std::to_string(v) + '"';
        }
    }
    void exactInteger(unsigned long long v) {
        if (v <= kMaxExactJsonInteger) {
            mOut += std::to_string(v);
        } else {
            mOut += '"' + std::to_string(v) + '"';
        }
    }

    void floatValue(float v) {
        if (std::isfinite(v)) {
            scalar(Json(v));
        } else if (std::isinf(v)) {
            mOut += v < 0 ? "\"-inf\"" : "\"inf\"";
        } else {
            mOut += std::signbit(v) ? "\"-nan\"" : "\"nan\"";
        }
    }

    // A JSON array of the elements of `list`, each written by `element`.
    template <typename T, typename Element>
    void array(const List<T>& list, int level, Element element) {
        if (list.empty()) {
            mOut += "[]";
            return;
        }
        mOut += '[';
        bool first = true;
        for (const T& e : list) {
            if (!first) mOut += ',';
            first = false;
            startMember(level + 1);
            element(e);
        }
        startMember(level);
        mOut += ']';
    }

    void entryValue(const TypedValue& value, const std::string& path, int level) {
        switch (value.mType) {
            case TypedValue::TYPE_INT32: mOut += std::to_string(value.mValue.int32Value); return;
            case TypedValue::TYPE_INT64:
                exactInteger(static_cast<long long>(value.mValue.int64Value));
                return;
            case TypedValue::TYPE_FLOAT: floatValue(value.mValue.floatValue); return;
            case TypedValue::TYPE_BOOL: mOut += value.mValue.boolValue ? "true" : "false"; return;
            case TypedValue::TYPE_STRING:
                scalar(Json(utf8OrThrow(*value.mValue.stringValue, path, "the string")));
                return;
            case TypedValue::TYPE_INT32_ARRAY:
                array(*value.mValue.int32List, level, [&](int v) { mOut += std::to_string(v); });
                return;
            case TypedValue::TYPE_INT64_ARRAY:
                array(*value.mValue.int64List, level, [&](long long v) { exactInteger(v); });
                return;
            case TypedValue::TYPE_UINT64_ARRAY:
                array(*value.mValue.uint64List, level,
                      [&](unsigned long long v) { exactInteger(v); });
                return;
            case TypedValue::TYPE_STRING_ARRAY:
                array(*value.mValue.stringList, level, [&](const String8& v) {
                    scalar(Json(utf8OrThrow(v, path, "a string element")));
                });
                return;
            case TypedValue::TYPE_MAP_ARRAY: {
                size_t index = 0;
                array(*value.mValue.mapList, level, [&](const sp<FlattenableMap>& nested) {
                    map(*nested, elementPath(path, index++), level + 1);
                });
                return;
            }
        }
    }

    const bool mCompact;
    std::string& mOut;
};

}  // namespace

std::string decodeTree(const FlattenableMap& map) {
    std::string out;
    writeTree(map, 0, out);
    return out;
}

std::string decodeJson(const FlattenableMap& map, bool compact) {
    std::string out;
    JsonWriter(compact, out).map(map, "", 0);
    return out + "\n";
}

std::string decodeTreeValue(const TypedValue& value) {
    std::string out;
    writeTreeValue(value, 0, out);
    return out;
}

std::string decodeJsonValue(const TypedValue& value, const std::string& path, bool compact) {
    std::string out;
    JsonWriter(compact, out).entry(value, path, 0);
    return out + "\n";
}

}  // namespace rivo_tool
