// A recording component's parameter set: built with typed set() calls,
// nested maps included, sent as one line of map text, and read back on the
// other side. Also prints a few of the names CoreUtils gives to codes.
//
// Exits 0 when the received map gives back the same map text, 1 otherwise.

#include <cstdio>

#include <CoreUtils.h>
#include <FlattenableMap.h>

using android::CoreUtils;
using android::FlattenableMap;
using android::List;
using android::sp;
using android::String8;
using android::TypedValue;

namespace {

sp<FlattenableMap> makeStream(int id, const char* size) {
    sp<FlattenableMap> stream = new FlattenableMap;
    stream->set("id", id);
    stream->set("size", size);
    return stream;
}

}  // namespace

int main() {
    // The sending side: one map of mixed types; the streams are a map array.
    List<sp<FlattenableMap>> streams;
    streams.push_back(makeStream(1, "1920x1080"));
    streams.push_back(makeStream(2, "640x480"));

    sp<FlattenableMap> params = new FlattenableMap;
    params->set("name", "cam0");
    params->set("fps", 30);
    params->set("streams", streams);

    const String8 text = params->flatten();
    std::printf("map text: %s\n", text.c_str());

    // The receiving side: rebuild the map, then read each value by its type.
    sp<FlattenableMap> received = new FlattenableMap;
    received->unflatten(text);

    const sp<TypedValue>& fps = received->get("fps");  // null when missing
    if (fps == nullptr || fps->mType != TypedValue::TYPE_INT32) return 1;
    std::printf("fps: %d\n", fps->mValue.int32Value);

    const sp<TypedValue>& list = received->get("streams");
    if (list == nullptr || list->mType != TypedValue::TYPE_MAP_ARRAY) return 1;
    for (const sp<FlattenableMap>& stream : *list->mValue.mapList) {
        const sp<TypedValue>& id = stream->get("id");
        const sp<TypedValue>& size = stream->get("size");
        int width = 0;
        int height = 0;
        if (id == nullptr || size == nullptr || size->mType != TypedValue::TYPE_STRING ||
            CoreUtils::getSize(*size->mValue.stringValue, width, height) != 0) {
            return 1;
        }
        std::printf("stream %d: %d x %d\n", id->mValue.int32Value, width, height);
    }

    // Names for codes met in logs.
    std::printf("status -9988: %s\n", CoreUtils::getEventString(-9988));
    std::printf("type code 0x%08X: %s\n", static_cast<unsigned>(TypedValue::TYPE_MAP_ARRAY),
                CoreUtils::makeFourCCString(TypedValue::TYPE_MAP_ARRAY).c_str());
    std::printf("dataspace 0x%08X: %s\n", static_cast<unsigned>(HAL_DATASPACE_V0_SRGB),
                CoreUtils::getDataspaceName(HAL_DATASPACE_V0_SRGB).c_str());

    return received->flatten() == text ? 0 : 1;
}
