// The shapes of map text that cost the reader the most heap per byte of
// text: empty maps in map arrays, empty array elements, tiny entries, deep
// nesting, brackets that never close. HostileShapesBench measures them, and
// the heap budget's test holds each read of them to its budget.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Repeats `unit` after `head` until the text holds `bytes` bytes, then
// appends `tail`.
inline std::string repeated(const std::string& head, const std::string& unit,
                            const std::string& tail, size_t bytes) {
    std::string text = head;
    text.reserve(bytes + unit.size() + tail.size());
    while (text.size() + tail.size() < bytes) text += unit;
    return text + tail;
}

// Entries with distinct keys made by `entry(i)`, joined by ';'.
inline std::string entries(const std::function<std::string(size_t)>& entry, size_t bytes) {
    std::string text;
    text.reserve(bytes + 256);
    for (size_t i = 0; text.size() < bytes; ++i) {
        if (i != 0) text += ';';
        text += entry(i);
    }
    return text;
}

// `levels` copies of `open` and of `close` around `inner`.
inline std::string around(size_t levels, const std::string& open, const std::string& inner,
                          const std::string& close) {
    std::string text;
    for (size_t i = 0; i < levels; ++i) text += open;
    text += inner;
    for (size_t i = 0; i < levels; ++i) text += close;
    return text;
}

struct Shape {
    const char* name;
    // A text of the shape of about `bytes` bytes.
    std::function<std::string(size_t)> make;
};

inline const std::vector<Shape>& hostileShapes() {
    static const std::vector<Shape> kShapes = {
        {"empty_map_entries", [](size_t n) { return repeated("k=[", "=\\", "=]@1634689642", n); }},
        {"empty_maps", [](size_t n) { return repeated("k=[", "\\", "]@1634689642", n); }},
        {"string_commas", [](size_t n) { return repeated("k=[", ",", "]@1634956402", n); }},
        {"short_strings", [](size_t n) { return repeated("k=[a", ",a", "]@1634956402", n); }},
        {"int32_commas", [](size_t n) { return repeated("k=[", ",", "]@1634299508", n); }},
        {"int64_commas", [](size_t n) { return repeated("k=[", ",", "]@1634496103", n); }},
        {"empty_entries", [](size_t n) { return repeated("", "=;", "", n); }},
        {"repeated_entries", [](size_t n) { return repeated("", "a=1@1986621044;", "", n); }},
        {"distinct_entries",
         [](size_t n) { return entries([](size_t i) { return std::to_string(i) + "="; }, n); }},
        {"distinct_ints",
         [](size_t n) {
             return entries([](size_t i) { return std::to_string(i) + "=1@1986621044"; }, n);
         }},
        {"deep_nesting",
         [](size_t n) {
             const std::string deep = around(63, "k=[", "k=1@1986621044", "]@1634689642");
             return entries(
                 [&](size_t i) { return "n" + std::to_string(i) + "=[" + deep + "]@1634689642"; },
                 n);
         }},
        // Map arrays 64 deep around '[' that never close: each level's value
        // scans to the end of the text for its ']'.
        {"unclosed_brackets",
         [](size_t n) {
             const size_t frame = 64 * 3 + 63 * 12;  // the 64 "k=[" and 63 "]@1634689642"
             const std::string brackets(n > frame ? n - frame : 0, '[');
             return around(63, "k=[", "k=[" + brackets, "]@1634689642");
         }},
    };
    return kShapes;
}

}  // namespace bench
