// Value text from any bytes: TypedValue::create, flatten, toString, the
// round trip of the written text, and splitStringArray of string values
// against a reference splitter written here from the rules.
//
// Aborts when
//  - a value fails the checks of rivo_fuzz::checkValue;
//  - the text t1 that flatten() writes is read back into a text other than t1,
//    for inputs without a zero byte (a value text is a C text) whose elements
//    lie within rules 3 and 4 of FuzzSupport.h (a map array cannot hold a map
//    whose text has a backslash, nor an over-long element);
//  - splitStringArray fills a slot other than the reference does, or, on a
//    value that is not a string value, leaves a slot non-null.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"

using namespace rivo_fuzz;

namespace {

constexpr unsigned kMaxSlots = 8;

// The items of `text` (up to its first zero byte) split at commas, by the
// rules of strtok with the delimiters ",": runs of bytes that are not commas.
std::vector<String8> commaItems(const char* text) {
    std::vector<String8> items;
    const char* p = text;
    while (*p != '\0') {
        while (*p == ',') ++p;
        const char* start = p;
        while (*p != '\0' && *p != ',') ++p;
        if (p != start) items.emplace_back(start, static_cast<size_t>(p - start));
    }
    return items;
}

void checkSplit(TypedValue& value, unsigned slotCount) {
    char* slots[kMaxSlots];
    for (char*& slot : slots) slot = reinterpret_cast<char*>(&slots);  // never a result
    if (value.mType != TypedValue::TYPE_STRING) {
        value.splitStringArray(slots, slotCount);
        for (unsigned i = 0; i < slotCount; ++i)
            require(slots[i] == nullptr, "a slot of a non-string value is set");
        return;
    }
    const String8 before(value.mValue.stringValue->c_str());
    const std::vector<String8> items = commaItems(before.c_str());
    value.splitStringArray(slots, slotCount);

    // Slot 0 is the storage itself, which now reads as its leading commas and
    // first item.
    require(slots[0] == value.mValue.stringValue->c_str(), "slot 0 is not the string's storage");
    size_t firstEnd = 0;
    while (before.c_str()[firstEnd] == ',') ++firstEnd;
    while (firstEnd < before.length() && before.c_str()[firstEnd] != ',') ++firstEnd;
    const String8 first(before.c_str(), firstEnd);
    if (first != String8(slots[0])) fail("slot 0 after the split", String8(slots[0]), first);

    for (unsigned i = 1; i < slotCount; ++i) {
        if (i < items.size()) {
            require(slots[i] != nullptr, "a slot misses an item");
            if (String8(slots[i]) != items[i])
                fail("a slot holds the wrong item", String8(slots[i]), items[i]);
        } else {
            require(slots[i] == nullptr, "a slot past the last item is set");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quietLog();
    if (size == 0) return 0;
    // The first byte picks the number of slots; the rest is the value text.
    const unsigned slotCount = 1 + data[0] % kMaxSlots;
    const String8 input(reinterpret_cast<const char*>(data + 1), size - 1);

    sp<TypedValue> value = TypedValue::create(input);
    checkValue(*value);
    const String8 written = value->flatten();

    const RecordWatch watch;
    sp<TypedValue> again = TypedValue::create(written);
    checkValue(*again);
    if (std::memchr(input.c_str(), '\0', input.length()) == nullptr && valueReadsBack(*value) &&
        watch.readsOverBudget() == 0) {
        const String8 rewritten = again->flatten();
        if (rewritten != written) fail("written value text does not read back", rewritten, written);
    }

    checkSplit(*value, slotCount);
    return 0;
}
