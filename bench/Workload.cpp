/*
 * Builds the benchmark content from fixed values, so repeated calls give equal lists. Small
 * helpers make single entries, parameterSet collects and sorts them, and mixedEntries repeats that
 * set with altered keys and integers up to the wanted count. Both return key order, which reversed
 * turns round.
 */
#include "Workload.h"

#include <algorithm>
#include <utility>

namespace bench {
namespace {

using Kind = Entry::Kind;

// The kind should be Int32 or Int64; both share the 64-bit field, and the range is not checked
// here.
Entry integer(const char* key, Kind kind, int64_t value) {
    Entry e;
    e.key = key;
    e.kind = kind;
    e.integer = value;
    return e;
}

Entry real(const char* key, double value) {
    Entry e;
    e.key = key;
    e.kind = Kind::Float;
    e.real = value;
    return e;
}

Entry flag(const char* key, bool value) {
    Entry e;
    e.key = key;
    e.kind = Kind::Bool;
    e.flag = value;
    return e;
}

Entry text(const char* key, const char* value) {
    Entry e;
    e.key = key;
    e.kind = Kind::String;
    e.text = value;
    return e;
}

// The keys are written in ascending order because sortByKey does not descend into nested maps.
Content stream(int32_t id, const char* size, int32_t fps) {
    return {integer("fps", Kind::Int32, fps), integer("id", Kind::Int32, id), text("size", size)};
}

void sortByKey(Content& content) {
    // std::string compares bytes as unsigned char: the order of the map text.
    std::sort(content.begin(), content.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

}  // namespace

Content parameterSet() {
    Content c = {
        integer("width", Kind::Int32, 1920),
        integer("height", Kind::Int32, 1080),
        integer("bitrate", Kind::Int32, 12000000),
        integer("rotation", Kind::Int32, 90),
        integer("profile", Kind::Int32, 8),
        integer("start-time-us", Kind::Int64, 1700000000123456LL),
        integer("duration-us", Kind::Int64, 3600000000LL),
        integer("max-file-size", Kind::Int64, 4294967296LL),
        integer("time-lapse-us", Kind::Int64, 33333),
        real("frame-rate", 29.97),
        real("capture-rate", 120),
        real("quality", 0.85),
        real("aspect", 1.777),
        flag("hdr", true),
        flag("mute", false),
        flag("low-latency", true),
        flag("stabilize", false),
        text("mime", "video/avc"),
        text("camera-id", "0"),
        text("location", "+37.42-122.08"),
        text("container", "mp4"),
    };

    Entry fpsRange;
    fpsRange.key = "fps-range";
    fpsRange.kind = Kind::Int32Array;
    fpsRange.integers = {15, 24, 30, 60};
    c.push_back(std::move(fpsRange));

    Entry tracks;
    tracks.key = "tracks";
    tracks.kind = Kind::StringArray;
    tracks.texts = {"video", "audio", "meta"};
    c.push_back(std::move(tracks));

    Entry streams;
    streams.key = "streams";
    streams.kind = Kind::MapArray;
    streams.maps = {stream(1, "1920x1080", 30), stream(2, "640x480", 15)};
    c.push_back(std::move(streams));

    // The list above is grouped by type, so sorting is what brings "aspect" to the front.
    sortByKey(c);
    return c;
}

Content mixedEntries(size_t count) {
    const Content mix = parameterSet();
    Content c;
    c.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // With 24 entries in the mix, i = 50 gives group 2 and index 2, which is "camera-id" and
        // becomes "camera-id.2".
        const size_t group = i / mix.size();
        Entry e = mix[i % mix.size()];
        e.key += '.';
        e.key += std::to_string(group);
        e.integer += static_cast<int64_t>(group);
        // Group 2 turns 15, 24, 30, 60 into 17, 26, 32, 62. Reals, strings and nested maps repeat
        // unchanged.
        for (int32_t& v : e.integers) v += static_cast<int32_t>(group);
        c.push_back(std::move(e));
    }
    // The suffixes break the order of the mix: entries arrive group by group, and bytewise
    // "aspect.10" precedes "aspect.2".
    sortByKey(c);
    return c;
}

// Works on its own copy, so a caller that passes an lvalue keeps its order.
Content reversed(Content content) {
    std::reverse(content.begin(), content.end());
    return content;
}

}  // namespace bench
