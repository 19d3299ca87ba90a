// The map-text writer's steps between the two classes: a map's entries, a
// value's text and a map of a map array, appended to one TextBuffer. Each is
// defined beside the class whose text it writes (FlattenableMap.cpp,
// TypedValue.cpp) and reads only what the class shows publicly; the text of
// a single value is written here, by both.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <FlattenableMap.h>
#include <TypedValue.h>
#include <android/log.h>
#include <utils/String8.h>

#include "FlattenableMap/internal/FloatText.h"
#include "FlattenableMap/internal/FormatTexts.h"
#include "FlattenableMap/internal/TextBuffer.h"
#include "FlattenableMap/internal/TypeCodes.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// The type of `value`, which is written; a value whose mType is none of the
// ten ends the process with a fatal assertion.
inline TypeId writtenTypeOf(const TypedValue& value) {
    TypeId type;
    if (!findTypeId(value.mType, &type))
        __android_log_assert(nullptr, kLogTag, "%s", kUnknownTypeMessage);
    return type;
}

// The value text of a single value of type kId (any type but the arrays),
// in two steps, so that a caller writes it in the room it reserves for more
// (a map entry's key and '=' before it): room() is the most bytes the text
// takes, write() writes it. A string value's length is asked once, when it
// is made. One class per type, so that a caller's choice of type is the only
// one made.
template <TypeId kId>
class SingleValueText {
    static_assert(!typeOf(kId).isArray(), "the text of a single value");

public:
    // Holds `value`, whose type is kId.
    explicit SingleValueText(const TypedValue& value) : mValue(value) {
        if constexpr (kId == TypeId::kString) {
            // Null writes as the empty string.
            const String8* const text = value.mValue.stringValue;
            mStringLength = text != nullptr ? text->length() : 0;  // a call on the platform
        }
    }

    size_t room() const {
        if constexpr (kId == TypeId::kString) {
            return mStringLength + sizeof(TypeCodeText::bytes);
        } else {
            return kMaxNonStringLength;
        }
    }

    // Writes the text at `to`, which has room() bytes, and returns its end
    // (bytes after it may have been written).
    char* write(char* to) const {
        const auto& payload = mValue.mValue;
        if constexpr (kId == TypeId::kInt32) {
            return writeTypeCode<kId>(writeInteger(to, payload.int32Value));
        } else if constexpr (kId == TypeId::kInt64) {
            return writeTypeCode<kId>(writeInteger(to, payload.int64Value));
        } else if constexpr (kId == TypeId::kFloat) {
            return writeTypeCode<kId>(writeGeneralFloat(to, payload.floatValue));
        } else if constexpr (kId == TypeId::kBool) {
            if (payload.boolValue) {
                std::memcpy(to, "true", 4);
                return writeTypeCode<kId>(to + 4);
            }
            std::memcpy(to, "false", 5);
            return writeTypeCode<kId>(to + 5);
        } else {
            static_assert(kId == TypeId::kString, "every single type has its text here");
            // Its bytes up to the first zero byte, as "%s" writes them.
            const size_t kept = mStringLength != 0
                                    ? copyTextBytes(to, payload.stringValue->c_str(), mStringLength)
                                    : 0;
            return writeTypeCode<kId>(to + kept);
        }
    }

private:
    // The most bytes the text of a single value other than a string takes:
    // its number, float or boolean, then '@' and the ten digits of its type
    // code.
    static constexpr size_t kMaxNonStringLength =
        std::max(kMaxIntegerTextLength, kMaxFloatTextLength) + sizeof(TypeCodeText::bytes);

    const TypedValue& mValue;
    size_t mStringLength = 0;
};

// Appends the value text of `value`, a single value of type kId, in one
// reservation of room.
template <TypeId kId>
void appendSingleValueText(TextBuffer& out, const TypedValue& value) {
    const SingleValueText<kId> text(value);
    out.commit(text.write(out.room(text.room())));
}

// Appends the map text of `map`'s entries to `out`: FlattenableMap::flatten()
// without a String8 of its own, and without its depth bound.
void appendMapText(TextBuffer& out, const FlattenableMap& map);

// Appends the value text of `value` to `out` (TypedValue::flatten() without a
// String8 of its own). `key`, the key the value is stored under ("" for a
// value written alone), names a map array in its log lines. A value whose
// mType is none of the ten ends the process with a fatal assertion.
void appendValueText(TextBuffer& out, const TypedValue& value, const char* key = "");

// Appends the text `map`'s own (virtual) flatten() returns, as map `index` of
// the map array under `key`; nothing (an empty map) and a warning line when
// that text would not read back as the map.
void appendElementText(TextBuffer& out, FlattenableMap& map, size_t index, const char* key);

}  // namespace maptext
}  // namespace android
