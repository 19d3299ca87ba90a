// What FlattenableMap::valueAtPath() must give, found the long way: the map
// read whole by unflatten(), the path followed in it. Shared by its test
// and its differential fuzzer (fuzz/KeyPathFuzzer.cpp).
#pragma once

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <utils/List.h>
#include <utils/String8.h>

namespace rivo_oracle {

using android::FlattenableMap;
using android::List;
using android::sp;
using android::String8;
using android::TypedValue;

inline bool sameBytes(const String8& a, const String8& b) {
    return a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), a.length()) == 0;
}

bool sameMap(const FlattenableMap& a, const FlattenableMap& b);

template <typename T, typename Same>
bool sameList(const List<T>* a, const List<T>* b, Same same) {
    if ((a == nullptr) != (b == nullptr)) return false;
    if (a == nullptr) return true;
    auto i = a->begin();
    auto j = b->begin();
    for (; i != a->end() && j != b->end(); ++i, ++j) {
        if (!same(*i, *j)) return false;
    }
    return i == a->end() && j == b->end();
}

// Equal type, size and payload, nested maps compared entry by entry (floats
// by their bits).
inline bool sameValue(const TypedValue& a, const TypedValue& b) {
    if (a.mType != b.mType || a.mSize != b.mSize) return false;
    const auto equal = [](const auto& x, const auto& y) { return x == y; };
    switch (a.mType) {
        case TypedValue::TYPE_INT32: return a.mValue.int32Value == b.mValue.int32Value;
        case TypedValue::TYPE_INT64: return a.mValue.int64Value == b.mValue.int64Value;
        case TypedValue::TYPE_FLOAT:
            return std::memcmp(&a.mValue.floatValue, &b.mValue.floatValue, sizeof(float)) == 0;
        case TypedValue::TYPE_BOOL: return a.mValue.boolValue == b.mValue.boolValue;
        case TypedValue::TYPE_STRING:
            return sameBytes(*a.mValue.stringValue, *b.mValue.stringValue);
        case TypedValue::TYPE_INT32_ARRAY:
            return sameList(a.mValue.int32List, b.mValue.int32List, equal);
        case TypedValue::TYPE_INT64_ARRAY:
            return sameList(a.mValue.int64List, b.mValue.int64List, equal);
        case TypedValue::TYPE_UINT64_ARRAY:
            return sameList(a.mValue.uint64List, b.mValue.uint64List, equal);
        case TypedValue::TYPE_STRING_ARRAY:
            return sameList(a.mValue.stringList, b.mValue.stringList, sameBytes);
        case TypedValue::TYPE_MAP_ARRAY:
            return sameList(a.mValue.mapList, b.mValue.mapList,
                            [](const sp<FlattenableMap>& x, const sp<FlattenableMap>& y) {
                                return sameMap(*x, *y);
                            });
        default: return a.mValue.int64Value == b.mValue.int64Value;
    }
}

inline bool sameMap(const FlattenableMap& a, const FlattenableMap& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!sameBytes(a.keyAt(i), b.keyAt(i)) || !sameValue(*a.valueAt(i), *b.valueAt(i)))
            return false;
    }
    return true;
}

// A key quoted as a path quotes it: '"' and '\' escaped, bytes below 0x20
// and from 0x7F as \xHH.
inline std::string quoted(const String8& key) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < key.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(key.c_str()[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The bytes a quoted key at the start of `path` stands for, and its length;
// 0 when none starts there.
inline size_t unquoted(const std::string& path, size_t at, std::string* key) {
    if (at >= path.size() || path[at] != '"') return 0;
    key->clear();
    for (size_t i = at + 1; i < path.size();) {
        const char c = path[i++];
        if (c == '"') return i - at;
        if (c != '\\') {
            *key += c;
            continue;
        }
        if (i == path.size()) return 0;
        const char e = path[i++];
        const char* const plain = std::strchr("\"\\nrt", e);
        if (e != '\0' && plain != nullptr) {
            *key += "\"\\\n\r\t"[plain - "\"\\nrt"];
        } else if (e == 'x' && i + 2 <= path.size() && std::isxdigit(path[i]) &&
                   std::isxdigit(path[i + 1])) {
            *key += static_cast<char>(std::stoi(path.substr(i, 2), nullptr, 16));
            i += 2;
        } else {
            return 0;
        }
    }
    return 0;
}

// Follows `path` from `at` in `map`: the value it leads to, or null (a map
// of a map array is no value).
inline sp<TypedValue> followPath(const FlattenableMap& map, const std::string& path, size_t at);

inline sp<TypedValue> followAfterKey(const FlattenableMap& map, const std::string& key,
                                     const std::string& path, size_t at) {
    if (key.find('\0') != std::string::npos || !map.contains(key.c_str())) return nullptr;
    const sp<TypedValue> value = map.get(key.c_str());
    if (at == path.size()) return value;
    size_t close = at + 1;
    while (close < path.size() && path[close] >= '0' && path[close] <= '9') ++close;
    if (path[at] != '[' || close == at + 1 || close >= path.size() || path[close] != ']' ||
        close - at > 10 || value->mType != TypedValue::TYPE_MAP_ARRAY) {
        return nullptr;
    }
    const size_t index = std::stoul(path.substr(at + 1, close - at - 1));
    size_t i = 0;
    for (const sp<FlattenableMap>& nested : *value->mValue.mapList) {
        if (i++ != index) continue;
        if (close + 1 == path.size() || path[close + 1] != '.') return nullptr;
        return followPath(*nested, path, close + 2);
    }
    return nullptr;
}

inline sp<TypedValue> followPath(const FlattenableMap& map, const std::string& path, size_t at) {
    if (at < path.size() && path[at] == '"') {
        std::string key;
        const size_t length = unquoted(path, at, &key);
        return length == 0 ? nullptr : followAfterKey(map, key, path, at + length);
    }
    for (size_t stop = path.find('[', at);; stop = path.find('[', stop + 1)) {
        const size_t end = stop == std::string::npos ? path.size() : stop;
        if (sp<TypedValue> found = followAfterKey(map, path.substr(at, end - at), path, end))
            return found;
        if (stop == std::string::npos) return nullptr;
    }
}

// What unflatten(text) and then following `path` gives.
inline sp<TypedValue> valueByUnflatten(const String8& text, const std::string& path) {
    sp<FlattenableMap> map = new FlattenableMap();
    map->unflatten(text);
    return followPath(*map, path, 0);
}

// Paths into `map` (after `prefix`), at most `limit` in all: to every value
// and every map of a map array, each key quoted and, where the bare form
// reads as a key, bare; and beside each a few that lead nowhere (an index
// past the maps, a key after a value, the path cut short).
inline void addPaths(const FlattenableMap& map, const std::string& prefix, size_t limit,
                     std::vector<std::string>* paths) {
    for (size_t i = 0; i < map.size() && paths->size() < limit; ++i) {
        const String8& key = map.keyAt(i);
        std::vector<std::string> forms = {prefix + quoted(key)};
        if (key.length() == 0 || key.c_str()[0] != '"')
            forms.push_back(prefix + std::string(key.c_str(), key.length()));
        for (const std::string& path : forms) {
            paths->push_back(path);
            paths->push_back(path + "[0]");
            paths->push_back(path + ".x");
            paths->push_back(path.substr(0, path.size() / 2));
        }
        const TypedValue& value = *map.valueAt(i);
        if (value.mType != TypedValue::TYPE_MAP_ARRAY) continue;
        size_t index = 0;
        for (const sp<FlattenableMap>& nested : *value.mValue.mapList) {
            const std::string element = forms.back() + "[" + std::to_string(index++) + "]";
            paths->push_back(element + ".");
            addPaths(*nested, element + ".", limit, paths);
        }
        paths->push_back(forms.back() + "[" + std::to_string(index) + "].x");
    }
}

inline std::vector<std::string> pathsInto(const String8& text, size_t limit) {
    sp<FlattenableMap> map = new FlattenableMap();
    map->unflatten(text);
    std::vector<std::string> paths = {"", "[", "\"", "x[0].y"};
    addPaths(*map, "", limit, &paths);
    return paths;
}

}  // namespace rivo_oracle
