#include "ByHandMap.h"

#include <TypedValue.h>
#include <utils/List.h>
#include <utils/String8.h>

namespace bench {

using android::maptext::TypeId;
namespace {

using android::FlattenableMap;
using android::List;
using android::sp;
using android::String8;
using android::TypedValue;

template <typename T>
List<T>* newIntegerList(const std::vector<int64_t>& integers) {
    auto* list = new List<T>();
    for (int64_t v : integers) list->push_back(static_cast<T>(v));
    return list;
}

// A value of the type and size of `e`, its payload not yet set.
TypedValue* newValue(const CutEntry& e) {
    auto* value = new TypedValue();
    value->mType = e.type;
    value->mSize = e.size;
    return value;
}

void setEntry(FlattenableMap& map, const CutEntry& e) {
    const char* key = e.key.c_str();
    switch (e.id) {
        case TypeId::kInt32: map.set(key, static_cast<int>(e.integer)); return;
        case TypeId::kInt64: map.set(key, static_cast<long long>(e.integer)); return;
        case TypeId::kFloat: map.set(key, e.real); return;
        case TypeId::kBool: map.set(key, e.flag); return;
        case TypeId::kString: {
            TypedValue* value = newValue(e);
            value->mValue.stringValue = new String8(e.text.data(), e.text.size());
            map.set(key, value);
            return;
        }
        case TypeId::kInt32Array: {
            TypedValue* value = newValue(e);
            value->mValue.int32List = newIntegerList<int>(e.integers);
            map.set(key, value);
            return;
        }
        case TypeId::kInt64Array: {
            TypedValue* value = newValue(e);
            value->mValue.int64List = newIntegerList<long long>(e.integers);
            map.set(key, value);
            return;
        }
        case TypeId::kUint64Array: {
            TypedValue* value = newValue(e);
            value->mValue.uint64List = newIntegerList<unsigned long long>(e.integers);
            map.set(key, value);
            return;
        }
        case TypeId::kStringArray: {
            TypedValue* value = newValue(e);
            auto* list = new List<String8>();
            for (const std::string& s : e.texts) list->push_back(String8(s.data(), s.size()));
            value->mValue.stringList = list;
            map.set(key, value);
            return;
        }
        case TypeId::kMapArray: {
            TypedValue* value = newValue(e);
            auto* list = new List<sp<FlattenableMap>>();
            for (const MapCut& m : e.maps) list->push_back(buildByHandMap(m));
            value->mValue.mapList = list;
            map.set(key, value);
            return;
        }
    }
}

}  // namespace

sp<FlattenableMap> buildByHandMap(const MapCut& cut) {
    sp<FlattenableMap> map = new FlattenableMap();
    for (const CutEntry& e : cut) setEntry(*map, e);
    return map;
}

}  // namespace bench
