// The JSON document type of decode --json and encode: members keep their
// order, and non-integer numbers are single-precision floats, read with
// strtof and written as the shortest text that reads back as the same float,
// so a float value crosses JSON without any rounding of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rivo_tool {

using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool,
                                  std::int64_t, std::uint64_t, float>;

// Integers of magnitude up to this are written as JSON numbers; larger
// int64 and uint64 values as decimal strings, since a reader that keeps
// numbers as doubles could not hold them exactly.
constexpr std::uint64_t kMaxExactJsonInteger = (std::uint64_t{1} << 53) - 1;

}  // namespace rivo_tool
