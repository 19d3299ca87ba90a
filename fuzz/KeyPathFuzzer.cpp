// FlattenableMap::valueAtPath against the long way, unflatten() and then
// following the path in the map (tests/PathOracle.h), on map texts from any
// bytes: for every path into the map read (each key quoted and bare), and
// paths that lead nowhere beside them.
//
// Aborts when
//  - one finds a value and the other none;
//  - the values differ in type, size or payload (nested maps entry by entry);
//  - valueAtPath writes a log line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../tests/PathOracle.h"
#include "FuzzSupport.h"

using namespace rivo_fuzz;

namespace {

size_t& linesWritten() {
    static size_t count = 0;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool installed = [] {
        __android_log_set_logger([](const __android_log_message*) { ++linesWritten(); });
        return true;
    }();
    (void)installed;
    const String8 text(reinterpret_cast<const char*>(data), size);
    for (const std::string& path : rivo_oracle::pathsInto(text, 64)) {
        const sp<TypedValue> expected = rivo_oracle::valueByUnflatten(text, path);
        const size_t before = linesWritten();
        const sp<TypedValue> found = FlattenableMap::valueAtPath(text, path.c_str());
        require(linesWritten() == before, "valueAtPath wrote a log line");
        require((found == nullptr) == (expected == nullptr),
                found == nullptr ? "valueAtPath found nothing" : "valueAtPath found a value");
        if (found != nullptr && !rivo_oracle::sameValue(*found, *expected))
            fail("valueAtPath's value differs", found->flatten(), expected->flatten());
    }
    return 0;
}
