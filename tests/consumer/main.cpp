// Uses the installed library as an outside program would: builds a map,
// writes its map text, reads it back into a second map and checks both.
// Exits 0 and prints the map text when all agrees.
#include <cstdio>

#include <FlattenableMap.h>
#include <utils/String8.h>

using android::FlattenableMap;
using android::sp;
using android::String8;
using android::TypedValue;

int main() {
    sp<FlattenableMap> map = new FlattenableMap;
    map->set("name", String8("clip"));
    map->set("count", 3);

    const String8 text = map->flatten();
    const String8 expected =
        String8::format("count=3@%d;name=clip@%d", TypedValue::TYPE_INT32, TypedValue::TYPE_STRING);
    if (text != expected) {
        std::fprintf(stderr, "map text \"%s\", expected \"%s\"\n", text.c_str(), expected.c_str());
        return 1;
    }

    sp<FlattenableMap> copy = new FlattenableMap;
    copy->unflatten(text);
    const sp<TypedValue>& count = copy->get("count");
    if (copy->size() != 2 || count == nullptr || count->mType != TypedValue::TYPE_INT32 ||
        count->mValue.int32Value != 3 || copy->flatten() != text) {
        std::fprintf(stderr, "map text \"%s\" did not read back\n", text.c_str());
        return 1;
    }

    std::printf("%s\n", text.c_str());
    return 0;
}
