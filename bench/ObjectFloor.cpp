/*
 * Copies a FlattenableMap into plain std containers and builds a new map back from such a copy.
 * The one-argument cutOf walks the map and gives its entries to the two-argument one, which calls
 * back for nested maps; buildFloorMap goes the other way through FloorMap's constructor and
 * newCutValue, which recurse in the same manner. A cut shares no memory with the map it came from,
 * so it can outlive that map and be built from repeatedly.
 */
#include "ObjectFloor.h"

#include <utility>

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
std::vector<int64_t> integersOf(const List<T>* list) {
    std::vector<int64_t> integers;
    if (!list) return integers;
    // Unsigned values beyond the int64_t range wrap here and are restored by the cast in
    // newIntegerList: 2^64 - 1 is held as -1 and becomes 2^64 - 1 again.
    for (const T& v : *list) integers.push_back(static_cast<int64_t>(v));
    return integers;
}

CutEntry cutOf(const String8& key, const TypedValue& value) {
    CutEntry e;
    e.key.assign(key.c_str(), key.length());
    e.type = value.mType;
    e.id = android::maptext::typeOf(value.mType).id;
    e.size = value.mSize;
    switch (e.id) {
        case TypeId::kInt32: e.integer = value.mValue.int32Value; break;
        case TypeId::kInt64: e.integer = value.mValue.int64Value; break;
        case TypeId::kFloat: e.real = value.mValue.floatValue; break;
        case TypeId::kBool: e.flag = value.mValue.boolValue; break;
        case TypeId::kString:
            if (value.mValue.stringValue) {
                // The length is passed along so that a NUL byte inside the string does not end the
                // copy early.
                e.text.assign(value.mValue.stringValue->c_str(),
                              value.mValue.stringValue->length());
            }
            break;
        case TypeId::kInt32Array: e.integers = integersOf(value.mValue.int32List); break;
        case TypeId::kInt64Array: e.integers = integersOf(value.mValue.int64List); break;
        case TypeId::kUint64Array: e.integers = integersOf(value.mValue.uint64List); break;
        case TypeId::kStringArray:
            if (value.mValue.stringList) {
                for (const String8& s : *value.mValue.stringList) {
                    e.texts.emplace_back(s.c_str(), s.length());
                }
            }
            break;
        case TypeId::kMapArray:
            if (value.mValue.mapList) {
                for (const sp<FlattenableMap>& m : *value.mValue.mapList) {
                    // The qualification is needed: the cutOf of this unnamed namespace hides the
                    // outer one from plain name lookup.
                    e.maps.push_back(bench::cutOf(m));
                }
            }
            break;
    }
    return e;
}

// Fills its protected entry array from a cut; nothing else differs from the
// map the reader makes. Built, as the library is, with the API the stand-in
// and the platform's types have in common (RIVO_PLATFORM_API_ONLY).
class FloorMap : public FlattenableMap {
public:
    explicit FloorMap(const MapCut& cut) {
        mMap.setCapacity(cut.size());
        for (const CutEntry& e : cut) {
            // The platform's add() copies the pair it is given: the value
            // is moved in after, as the reader stores it.
            sp<TypedValue> value = newValue(e);
            const ssize_t index = mMap.add(String8(e.key.data(), e.key.size()), sp<TypedValue>());
            mMap.editValueAt(static_cast<size_t>(index)) = std::move(value);
        }
    }

private:
    static sp<TypedValue> newValue(const CutEntry& e) {
        // Nested maps must be FloorMaps too, as filling mMap takes a subclass. The recursion ends
        // at cuts without map arrays.
        return newCutValue(e, [](const MapCut& m) { return sp<FlattenableMap>(new FloorMap(m)); });
    }
};

}  // namespace

MapCut cutOf(const sp<FlattenableMap>& map) {
    MapCut cut;
    if (!map) return cut;
    cut.reserve(map->size());
    for (size_t i = 0; i < map->size(); ++i) {
        const sp<TypedValue>& value = map->valueAt(i);
        // Entries without a value are dropped, so the cut may be shorter than the map.
        if (value) cut.push_back(cutOf(map->keyAt(i), *value));
    }
    return cut;
}

sp<FlattenableMap> buildFloorMap(const MapCut& cut) { return new FloorMap(cut); }

}  // namespace bench
