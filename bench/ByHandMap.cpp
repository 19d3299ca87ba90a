/*
 * Turns a cut back into a map, one set() per entry in the cut's order, recursing through
 * newCutValue() for nested maps.
 */
#include "ByHandMap.h"

namespace bench {

using android::maptext::TypeId;
namespace {

using android::FlattenableMap;
using android::sp;

void setEntry(FlattenableMap& map, const CutEntry& e) {
    const char* key = e.key.c_str();
    // With no default, an entry whose id is not listed adds nothing.
    switch (e.id) {
        // Both integer widths share e.integer, so the cast selects the set() overload and thus the
        // stored type.
        case TypeId::kInt32: map.set(key, static_cast<int>(e.integer)); return;
        case TypeId::kInt64: map.set(key, static_cast<long long>(e.integer)); return;
        case TypeId::kFloat: map.set(key, e.real); return;
        case TypeId::kBool: map.set(key, e.flag); return;
        case TypeId::kString:
        case TypeId::kInt32Array:
        case TypeId::kInt64Array:
        case TypeId::kUint64Array:
        case TypeId::kStringArray:
        // Passing buildByHandMap makes nested maps go through set() too.
        case TypeId::kMapArray: map.set(key, newCutValue(e, buildByHandMap)); return;
    }
}

}  // namespace

sp<FlattenableMap> buildByHandMap(const MapCut& cut) {
    sp<FlattenableMap> map = new FlattenableMap();
    for (const CutEntry& e : cut) setEntry(*map, e);
    return map;
}

}  // namespace bench
