// TypedValue: one value of one of ten types, and its value text.
//
// The value text is the payload, '@', and the type code in signed decimal:
//   42@1986621044   true@1986161774   [1,2,3]@1634299508   [a,b]@1634956402
// Arrays are written "[e1,e2,...]"; the elements of a map array are map texts
// (see FlattenableMap.h) separated by one backslash. docs/map-text.md has the
// whole grammar.
#pragma once

#include <cstdint>

#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

namespace android {

class FlattenableMap;

// The map-text machinery the implementation is built from (internal, and
// not exported by the library).
namespace [[gnu::visibility("hidden")]] maptext {
class EntryList;
class KeyPathReader;
class ReaderAccess;
class TextBuffer;
}  // namespace maptext

class TypedValue : public RefBase {
public:
    // The type codes: FourCC codes, the first letter in the top byte.
    static constexpr int32_t TYPE_INT32 = 0x76696E74;         // 'vint'
    static constexpr int32_t TYPE_INT64 = 0x766C6E67;         // 'vlng'
    static constexpr int32_t TYPE_FLOAT = 0x76666C74;         // 'vflt'
    static constexpr int32_t TYPE_BOOL = 0x76626C6E;          // 'vbln'
    static constexpr int32_t TYPE_STRING = 0x76737472;        // 'vstr'
    static constexpr int32_t TYPE_INT32_ARRAY = 0x61696E74;   // 'aint'
    static constexpr int32_t TYPE_INT64_ARRAY = 0x616C6E67;   // 'alng'
    static constexpr int32_t TYPE_UINT64_ARRAY = 0x61756C6E;  // 'auln'
    static constexpr int32_t TYPE_STRING_ARRAY = 0x61737472;  // 'astr'
    static constexpr int32_t TYPE_MAP_ARRAY = 0x616F626A;     // 'aobj'

    // The longest array element, in bytes, that the text constructor reads.
    static constexpr size_t kMaxElementLength = 100000;

    // The type code; 0 for a value that has no type yet.
    int32_t mType;
    // Size information for users (element count of an array, and see
    // FlattenableMap's typed set operations); no operation here reads it.
    int32_t mSize;
    // The payload, read according to mType. The string and list pointers are
    // owned by the value and freed by its destructor.
    union {
        bool boolValue;
        int32_t int32Value;
        int64_t int64Value;
        float floatValue;
        String8* stringValue;
        List<int>* int32List;
        List<long long>* int64List;
        List<unsigned long long>* uint64List;
        List<String8>* stringList;
        List<sp<FlattenableMap>>* mapList;
    } mValue;

    // A value without a type: mType 0, mSize 0, payload cleared.
    TypedValue();
    // Builds the value from a value text, read up to its first zero byte.
    // Never fails. Integers follow strtol/strtoll/strtoull with base 0 and
    // saturate at the limits of their type (32-bit values at the int32_t
    // limits on every host); floats follow strtof in the C locale, whatever
    // the process locale. Arrays take mSize from the separators they announce.
    // Log lines (tag "FlattenableMap"):
    //  - priority 6, "TypedValue unflatten over arena_maxclass %s %zu": an
    //    array element longer than kMaxElementLength, or one followed neither
    //    by its separator nor by a ']'; the text from the element on and the
    //    element's length (for the second case the length of that rest of
    //    the payload). No further element is read.
    //  - priority 5, "TypedValue \"%s\" is outside the value text format, kept
    //    as a string": a text without '@' or with a type code that is none of
    //    the ten becomes a TYPE_STRING value holding the whole text. An array
    //    payload of fewer than two bytes gives an array without elements.
    // The maps of a map array are plain FlattenableMap objects, nested at
    // most FlattenableMap::kMaxNestingDepth deep (see there).
    explicit TypedValue(const String8& text);
    ~TypedValue() override;

    // A new value built from `text` by the text constructor.
    static sp<TypedValue> create(const String8& text);

    // The value text. A value whose mType is none of the ten ends the
    // process with a fatal assertion. Strings are written up to their first
    // zero byte; floats as printf's "%g" writes them. A null string or list
    // pointer is written as an empty string or array, a null map inside a map
    // array as an empty map.
    String8 flatten() const;
    // The value text without "@<type code>": "42", "true", "[1,2,3]", or a
    // string value's string.
    String8 toString() const;
    // For a TYPE_STRING value of comma-separated items: splits the string in
    // place (commas become terminators, strtok rules) and fills slots[0] with
    // the start of the storage and slots[1..size-1] with the next items, null
    // once they run out. `size` must be above 0 (fatal assertion otherwise).
    // On a value that is not a TYPE_STRING value every slot becomes null.
    // Reentrant: no tokeniser position is shared with other callers.
    void splitStringArray(char** slots, unsigned int size);

private:
    friend class FlattenableMap;
    friend class maptext::KeyPathReader;

    // Fills a value fresh from the default constructor from the value text
    // [text, end), which holds no zero byte. The maps of a map array are read
    // at nesting depth `depth` + 1, gathering their entries at the end of
    // `entries`. False, the value left without a type, when the payload does
    // not fit in the read's heap budget.
    bool parse(const char* text, const char* end, int depth, maptext::EntryList& entries);
    // Deletes the map list of a map array without recursing once per level
    // of maps nested in it, however they are shared; a list released while
    // another is deleted on this thread waits for it in a work list.
    void releaseMapList();
    // Appends the value text to `out` (flatten() without a String8 of its own).
    // `key`, the key the value is stored under ("" for a value written alone),
    // names a map array in its log lines.
    void appendText(maptext::TextBuffer& out, const char* key = "") const;

    TypedValue(const TypedValue&) = delete;
    TypedValue& operator=(const TypedValue&) = delete;
};

}  // namespace android
