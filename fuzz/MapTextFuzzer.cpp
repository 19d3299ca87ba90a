// Map text from any bytes: unflatten, then flatten, get, contains and
// toString of every entry, and the round trip of the text the map writes.
//
// Aborts when
//  - the keys are not unique and in ascending unsigned byte order;
//  - get() or contains() disagree with the entry at an index;
//  - a value fails the checks of rivo_fuzz::checkValue;
//  - the map text is not its entries' keys and value texts joined by '=' and ';';
//  - flatten() gives a different text when called again;
//  - a text t1 written by flatten() is read back (unflatten, flatten) into a
//    text other than t1, where t1 lies within the rule of FuzzSupport.h:
//    every cut the reader makes falls where the writer joined the pieces.
//    Outside it (an unclosed '[' that a later ']' closes, a map array nested
//    in a map array's map, an over-long value moved before the end) the
//    format itself cannot tell the pieces apart, so no round trip is asked.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"

using namespace rivo_fuzz;

namespace {

void checkEntries(FlattenableMap& map) {
    String8 joined;
    for (size_t i = 0; i < map.size(); ++i) {
        const String8& key = map.keyAt(i);
        const sp<TypedValue>& value = map.valueAt(i);
        require(value != nullptr, "the map holds a null value");
        if (i > 0 && !(map.keyAt(i - 1) < key)) fail("keys out of order", map.keyAt(i - 1), key);
        require(map.get(key.c_str()) == value, "get() does not find the entry at its index");
        require(map.contains(key.c_str()), "contains() misses a stored key");
        checkValue(*value);
        if (i > 0) joined.append(";");
        joined.append(key);
        joined.append("=");
        joined.append(value->flatten());
    }
    const String8 text = map.flatten();
    if (text != joined) fail("map text is not the entries joined", text, joined);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietLog();
    const String8 input(reinterpret_cast<const char*>(data), size);

    sp<FlattenableMap> first = new FlattenableMap();
    first->unflatten(input);
    checkEntries(*first);
    // A key read from text never holds '=', so "=" is never stored.
    require(first->get("=") == nullptr && !first->contains("="), "a missing key is found");

    const String8 written = first->flatten();
    if (first->flatten() != written) fail("a second flatten() differs", first->flatten(), written);

    sp<FlattenableMap> second = new FlattenableMap();
    second->set("stale", 1);  // unflatten drops it; the text compare below shows it
    const RecordWatch watch;
    second->unflatten(written);
    checkEntries(*second);
    if (mapReadsBack(*first) && watch.readsOverBudget() == 0) {
        const String8 again = second->flatten();
        if (again != written) fail("written map text does not read back", again, written);
    }
    return 0;
}
