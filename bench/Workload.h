// The content every system under test is built from: a list of named entries
// of the map's value types, in the order in which they stand in the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Entry;
// Entries in text order.
using Content = std::vector<Entry>;

struct Entry {
    enum class Kind { Int32, Int64, Float, Bool, String, Int32Array, StringArray, MapArray };

    std::string key;
    Kind kind = Kind::Int32;
    int64_t integer = 0;             // Int32, Int64
    double real = 0;                 // Float: the decimal value (the map keeps it as a float)
    bool flag = false;               // Bool
    std::string text;                // String
    std::vector<int32_t> integers;   // Int32Array
    std::vector<std::string> texts;  // StringArray
    std::vector<Content> maps;       // MapArray
};

// A typical parameter set: 24 entries in key order, every single-value type,
// short strings, one integer array, one string array and one map array of two
// small maps.
Content parameterSet();

// `count` entries of the parameter set's mix in key order: entry i is the
// parameter set's entry i % 24, its key suffixed with "." and i / 24 and its
// integers shifted by i / 24, so that every key is distinct.
Content mixedEntries(size_t count);

// `content` in reverse order.
Content reversed(Content content);

}  // namespace bench
