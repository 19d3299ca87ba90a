// Uses the installed library as an outside program would: builds a map,
// writes its map text, reads it back into a second map and checks both.
// Built with type information (the compiler's default), it also derives from
// RefBase, FlattenableMap and TypedValue and asks typeid and dynamic_cast
// about its own objects and the library's, which needs the library's type
// information. Exits 0 and prints the map text when all agrees.
#include <cstdio>
#ifdef __GXX_RTTI
#include <typeinfo>
#endif

#include <FlattenableMap.h>
#include <utils/List.h>
#include <utils/RefBase.h>
#include <utils/String8.h>

using android::FlattenableMap;
using android::List;
using android::RefBase;
using android::sp;
using android::String8;
using android::TypedValue;

namespace {

#ifdef __GXX_RTTI
bool fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return false;
}

// A map, a value and a counted object of the consumer's own.
class TaggedMap : public FlattenableMap {
public:
    int tag = 7;
};
class TaggedValue : public TypedValue {};
class Counted : public RefBase {
public:
    explicit Counted(int* firstRefs) : mFirstRefs(firstRefs) {}

protected:
    void onFirstRef() override { ++*mFirstRefs; }

private:
    int* mFirstRefs;
};

bool typesAgree() {
    int firstRefs = 0;
    sp<RefBase> counted = new Counted(&firstRefs);
    if (firstRefs != 1) return fail("Counted::onFirstRef was not called");
    if (dynamic_cast<FlattenableMap*>(counted.get()) != nullptr) {
        return fail("dynamic_cast made a FlattenableMap of a Counted");
    }

    sp<TaggedMap> tagged = new TaggedMap;
    tagged->set("k", 1);
    RefBase* const base = tagged.get();
    if (typeid(*base) != typeid(TaggedMap) || dynamic_cast<TaggedMap*>(base)->tag != 7) {
        return fail("typeid or dynamic_cast missed TaggedMap behind a RefBase");
    }

    // A map array holds maps; the ones the library makes while reading are
    // plain FlattenableMaps, whose type information is the library's.
    List<sp<FlattenableMap>> maps;
    maps.push_back(tagged);
    sp<FlattenableMap> outer = new FlattenableMap;
    outer->set("m", maps);
    sp<FlattenableMap> read = new FlattenableMap;
    read->unflatten(outer->flatten());
    const sp<TypedValue>& array = read->get("m");
    if (array == nullptr || array->mType != TypedValue::TYPE_MAP_ARRAY ||
        array->mValue.mapList->size() != 1) {
        return fail("the map array did not read back");
    }
    const sp<FlattenableMap>& inner = *array->mValue.mapList->begin();
    RefBase* const innerBase = inner.get();
    if (typeid(*innerBase) != typeid(FlattenableMap) ||
        dynamic_cast<TaggedMap*>(innerBase) != nullptr) {
        return fail("a map the library made is not a plain FlattenableMap");
    }
    RefBase* const value = array.get();
    if (dynamic_cast<TypedValue*>(value) == nullptr ||
        dynamic_cast<TaggedValue*>(value) != nullptr) {
        return fail("dynamic_cast misread a value the library made");
    }

    sp<TypedValue> own = new TaggedValue;
    own->mType = TypedValue::TYPE_INT32;
    own->mValue.int32Value = 5;
    read->set("v", own);
    if (dynamic_cast<TaggedValue*>(read->get("v").get()) == nullptr) {
        return fail("a TaggedValue stored in a map lost its type");
    }
    return true;
}
#endif

}  // namespace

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
#ifdef __GXX_RTTI
    if (!typesAgree()) return 1;
#endif

    std::printf("%s\n", text.c_str());
    return 0;
}
