/*
 * Looks up a key path in a map text and turns a failed lookup into one readable error. findPath()
 * hands the library's lookUpPath() a FurthestFailure as sink; the sink receives a report for a
 * reading of the path that stops, and keeps a single message. That message is used only when the
 * lookup brings back neither a value nor a map.
 */
#include "Get.h"

#include <string>

#include "FlattenableMap/internal/ToolSeam.h"
#include "Text.h"

namespace rivo_tool {

namespace maptext = android::maptext;
using maptext::PathFailure;
using maptext::PathStop;

namespace {

// The bytes of a key as the path writes it.
std::string keyBytes(const maptext::PathKey& key) {
    // Sized by the key's span as written, then cut to the count copyBytes() returns, so the copy
    // must never be longer than the span.
    std::string bytes(static_cast<size_t>(key.end - key.begin), '\0');
    bytes.resize(key.copyBytes(&bytes[0]));
    return bytes;
}

// The path of the map reached through `step` ("" for the whole map), as
// decode's messages name it.
std::string mapPath(const maptext::PathStep* step) {
    // Recursion runs out to the outermost step first, so the name is built from the whole map
    // inwards, one key and index per step.
    if (step == nullptr) return "";
    return elementPath(entryPath(mapPath(step->outer), keyBytes(step->key)), step->index);
}

// Keeps why the reading of the path that got furthest stopped (the first of
// those that stopped at the same byte).
class FurthestFailure : public maptext::PathFailureSink {
public:
    void fail(const PathFailure& f) override {
        // The test for an empty mWhy lets the first failure in even at byte 0, where f.at <= mAt
        // already holds. After that only a strictly greater byte replaces the message.
        if (!mWhy.empty() && f.at <= mAt) return;
        mAt = f.at;
        // Handled ahead of the switch, so that neither f.key nor f.outer is used for this reason;
        // its case below only completes the switch.
        if (f.why == PathStop::kKeyNotQuoted) {
            mWhy = "the key at byte " + std::to_string(f.at) +
                   " of the path is not quoted as the tree quotes keys";
            return;
        }
        const std::string path = entryPath(mapPath(f.outer), keyBytes(f.key));
        switch (f.why) {
            case PathStop::kKeyNotQuoted: break;
            case PathStop::kNoKey: mWhy = "no key " + path; break;
            case PathStop::kNoIndexNorEnd:
                mWhy = "after key " + path + ", the path holds neither \"[<index>]\" nor its end";
                break;
            case PathStop::kNotMapArray: {
                const char* const type = typeName(f.type);
                mWhy = "key " + path + " holds " + (type ? type : "a value of unknown type") +
                       ", not map[]: only a map array has maps to index";
                break;
            }
            case PathStop::kNoMapAtIndex:
                // With one map and index 3 this ends in "holds 1 map, none at index 3".
                mWhy = "key " + path + " holds " + std::to_string(f.maps) + " map" +
                       (f.maps == 1 ? "" : "s") + ", none at index " + std::to_string(f.index);
                break;
            case PathStop::kNoDotNorEnd:
                mWhy = "after " + elementPath(path, f.index) +
                       ", the path holds neither '.' nor its end";
                break;
            case PathStop::kMapNoValue:
                mWhy = "the path ends at " + elementPath(path, f.index) + ", a map, not a value";
                break;
        }
    }

    const std::string& why() const { return mWhy; }

private:
    size_t mAt = 0;
    std::string mWhy;
};

}  // namespace

PathTarget findPath(std::string_view text, std::string_view path) {
    const char* const begin = text.data();
    // The lookup gets the end of the text from here: the first zero byte, or the full size when
    // there is none.
    const char* zero = maptext::findFirst(begin, begin + text.size(), '\0');
    const char* const end = zero != nullptr ? zero : begin + text.size();
    FurthestFailure failure;
    const maptext::PathTarget found = maptext::lookUpPath(
        begin, end, path.data(), path.data() + path.size(), maptext::ReadBound::kUnbounded,
        maptext::PathTargets::kValuesAndMaps, &failure);
    if (found.value == nullptr && found.map == nullptr) {
        throw InputError("nothing at " + quote(path) + ": " + failure.why());
    }
    return PathTarget{found.value, found.map};
}

}  // namespace rivo_tool
