#include "Decode.h"

#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Json.h"
#include "JsonBytes.h"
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
    // The separator goes before an element, not after it, so an empty list gives "[]" and the
    // elements 1 and 2 give "[1, 2]".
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
    switch (typeIdOf(value.mType)) {
        case TypeId::kInt32:
        case TypeId::kInt64:
        case TypeId::kFloat:
        case TypeId::kBool: out += bytesOf(value.toString()); break;  // the map text's own form
        case TypeId::kString: out += quote(bytesOf(*value.mValue.stringValue)); break;
        case TypeId::kInt32Array:
            out += listText(value.mValue.int32List, [](int v) { return std::to_string(v); });
            break;
        case TypeId::kInt64Array:
            out += listText(value.mValue.int64List, [](long long v) { return std::to_string(v); });
            break;
        case TypeId::kUint64Array:
            out += listText(value.mValue.uint64List,
                            [](unsigned long long v) { return std::to_string(v); });
            break;
        case TypeId::kStringArray:
            out += listText(value.mValue.stringList,
                            [](const String8& v) { return quote(bytesOf(v)); });
            break;
        case TypeId::kMapArray: {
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
        const std::vector<std::string> labels = keyLabels(map);
        mOut += '{';
        for (size_t i = 0; i < map.size(); ++i) {
            if (i != 0) mOut += ',';
            const std::string key = bytesOf(map.keyAt(i));
            const std::string path = entryPath(parent, key);
            const bool labelled = !labels.empty() && !labels[i].empty();
            startMember(level + 1);
            scalar(Json(labelled ? labels[i] : key));
            mOut += mCompact ? ":" : ": ";
            entry(*map.valueAt(i), path, level + 1, labelled ? &key : nullptr);
        }
        startMember(level);
        mOut += '}';
    }

    // The object {"type": <type name>, "value": <value>} of the entry at
    // `path`, at nesting `level`; with a member "key" holding `keyBytes` in
    // the bytes form when it is given (a key that is not UTF-8).
    void entry(const TypedValue& value, const std::string& path, int level,
               const std::string* keyBytes = nullptr) {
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
        if (keyBytes != nullptr) {
            mOut += ',';
            startMember(level + 1);
            mOut += mCompact ? "\"key\":" : "\"key\": ";
            bytesForm(*keyBytes, level + 1);
        }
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

    // For each key of `map` that is not UTF-8, the member name it is written
    // under (keyLabel()); empty for the others. Empty when every key is UTF-8.
    static std::vector<std::string> keyLabels(const FlattenableMap& map) {
        std::vector<std::string> labels;
        const auto isUtf8 = [&](size_t i) {
            const String8& key = map.keyAt(i);
            return firstInvalidUtf8(std::string_view(key.c_str(), key.length())) == key.length();
        };
        size_t i = 0;
        while (i < map.size() && isUtf8(i)) ++i;
        if (i == map.size()) return labels;
        labels.resize(map.size());
        std::unordered_set<std::string> taken;
        for (i = 0; i < map.size(); ++i) {
            if (isUtf8(i)) taken.insert(bytesOf(map.keyAt(i)));
        }
        for (i = 0; i < map.size(); ++i) {
            if (!isUtf8(i)) labels[i] = keyLabel(bytesOf(map.keyAt(i)), taken);
        }
        return labels;
    }

    // `bytes` as a JSON string when they are UTF-8, else in the bytes form
    // {"base64": ...} (JsonBytes.h).
    void string(const std::string& bytes, int level) {
        if (firstInvalidUtf8(bytes) == bytes.size()) {
            scalar(Json(bytes));
        } else {
            bytesForm(bytes, level);
        }
    }

    void bytesForm(const std::string& bytes, int level) {
        mOut += '{';
        startMember(level + 1);
        scalar(Json(kBytesMember));
        mOut += mCompact ? ":" : ": ";
        scalar(Json(base64Encode(bytes)));
        startMember(level);
        mOut += '}';
    }

    // An int64 value or uint64[] element: a number when a double holds it
    // exactly, a decimal string otherwise.
    void exactInteger(long long v) {
        // The limit is made signed so that -limit is a true negative bound; 9007199254740991 is
        // written as a number, 9007199254740992 in quotes.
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
            // A NaN compares false with everything, so `v < 0` cannot tell its sign; signbit can.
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
        switch (typeIdOf(value.mType)) {
            case TypeId::kInt32: mOut += std::to_string(value.mValue.int32Value); return;
            case TypeId::kInt64:
                exactInteger(static_cast<long long>(value.mValue.int64Value));
                return;
            case TypeId::kFloat: floatValue(value.mValue.floatValue); return;
            case TypeId::kBool: mOut += value.mValue.boolValue ? "true" : "false"; return;
            case TypeId::kString: string(bytesOf(*value.mValue.stringValue), level); return;
            case TypeId::kInt32Array:
                array(*value.mValue.int32List, level, [&](int v) { mOut += std::to_string(v); });
                return;
            case TypeId::kInt64Array:
                array(*value.mValue.int64List, level, [&](long long v) { exactInteger(v); });
                return;
            case TypeId::kUint64Array:
                array(*value.mValue.uint64List, level,
                      [&](unsigned long long v) { exactInteger(v); });
                return;
            case TypeId::kStringArray:
                array(*value.mValue.stringList, level,
                      [&](const String8& v) { string(bytesOf(v), level + 1); });
                return;
            case TypeId::kMapArray: {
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

// An empty map gives "{}" and the newline, and compact output ends with the newline too.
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
