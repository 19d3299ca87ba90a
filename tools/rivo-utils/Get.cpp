#include "Get.h"

#include <cstring>

#include "Text.h"

namespace rivo_tool {

using android::FlattenableMap;
using android::List;
using android::sp;
using android::TypedValue;

namespace {

// Looks a path up, keeping why the reading of it that got furthest stopped.
class PathLookup {
public:
    explicit PathLookup(std::string_view path) : mPath(path) {}

    // Looks the path up from `at`, where a key of `map` starts; `parent` is
    // the path of `map` ("" for the whole map).
    bool find(const FlattenableMap& map, size_t at, const std::string& parent, PathTarget* target) {
        if (at < mPath.size() && mPath[at] == '"') {
            std::string key;
            const size_t length = unquote(mPath.substr(at), &key);
            if (length == 0) {
                fail(at, "the key at byte " + std::to_string(at) +
                             " of the path is not quoted as the tree quotes keys");
                return false;
            }
            return findAfterKey(map, key, at, at + length, parent, target);
        }
        // A bare key ends where the path ends or at one of its '['.
        for (size_t end = mPath.find('[', at);; end = mPath.find('[', end + 1)) {
            const size_t stop = end == std::string_view::npos ? mPath.size() : end;
            const std::string key(mPath.substr(at, stop - at));
            if (findAfterKey(map, key, at, stop, parent, target)) {
                return true;
            }
            if (end == std::string_view::npos) break;
        }
        return false;
    }

    const std::string& failure() const { return mFailure; }

private:
    // The entry `key` of `map`, written from `keyStart` of the path, which
    // goes on at `at`.
    bool findAfterKey(const FlattenableMap& map, const std::string& key, size_t keyStart, size_t at,
                      const std::string& parent, PathTarget* target) {
        const std::string path = entryPath(parent, key);
        if (std::memchr(key.data(), '\0', key.size()) != nullptr || !map.contains(key.c_str())) {
            fail(keyStart, "no key " + path);
            return false;
        }
        const TypedValue& value = *map.get(key.c_str());
        if (at == mPath.size()) {
            target->value = &value;
            return true;
        }
        // "[<index>]"
        size_t close = at + 1;
        while (close < mPath.size() && mPath[close] >= '0' && mPath[close] <= '9') ++close;
        if (close == at + 1 || close == mPath.size() || mPath[close] != ']' || close - at > 10) {
            fail(at, "after key " + path + ", the path holds neither \"[<index>]\" nor its end");
            return false;
        }
        const char* type = typeName(value.mType);
        if (value.mType != TypedValue::TYPE_MAP_ARRAY) {
            fail(at, "key " + path + " holds " + (type ? type : "a value of unknown type") +
                         ", not map[]: only a map array has maps to index");
            return false;
        }
        const size_t index = std::stoul(std::string(mPath.substr(at + 1, close - at - 1)));
        const List<sp<FlattenableMap>>& maps = *value.mValue.mapList;
        if (index >= maps.size()) {
            fail(at, "key " + path + " holds " + std::to_string(maps.size()) + " map" +
                         (maps.size() == 1 ? "" : "s") + ", none at index " +
                         std::to_string(index));
            return false;
        }
        auto nested = maps.begin();
        for (size_t i = 0; i < index; ++i) ++nested;
        const size_t after = close + 1;
        if (after == mPath.size()) {
            target->map = nested->get();
            return true;
        }
        if (mPath[after] != '.') {
            fail(after,
                 "after " + elementPath(path, index) + ", the path holds neither '.' nor its end");
            return false;
        }
        return find(**nested, after + 1, elementPath(path, index), target);
    }

    void fail(size_t at, std::string why) {
        if (mFailure.empty() || at > mFailureAt) {
            mFailureAt = at;
            mFailure = std::move(why);
        }
    }

    std::string_view mPath;
    size_t mFailureAt = 0;
    std::string mFailure;
};

}  // namespace

PathTarget findPath(const FlattenableMap& map, std::string_view path) {
    PathLookup lookup(path);
    PathTarget target;
    if (!lookup.find(map, 0, "", &target)) {
        throw InputError("nothing at " + quote(path) + ": " + lookup.failure());
    }
    return target;
}

}  // namespace rivo_tool
