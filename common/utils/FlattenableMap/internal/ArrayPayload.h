// Array payloads: "[e1<s>e2<s>...]" with the separator s of the array's
// type (TypeCodes.h), written from a list and cut into elements.
#pragma once

#include <cstddef>

#include <TypedValue.h>
#include <utils/List.h>

#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/EntryGathering.h"
#include "FlattenableMap/internal/FormatTexts.h"
#include "FlattenableMap/internal/ReadObserver.h"
#include "FlattenableMap/internal/TextBuffer.h"

namespace android {
namespace [[gnu::visibility("hidden")]] maptext {

// Appends "[e1<separator>e2...]", each element by `appendElement(out,
// element)`; a null list writes as "[]".
template <typename Element, typename AppendElement>
void appendElements(TextBuffer& out, const List<Element>* list, char separator,
                    AppendElement appendElement) {
    out.append('[');
    if (list != nullptr) {
        bool first = true;
        for (const Element& element : *list) {
            if (!first) out.append(separator);
            first = false;
            appendElement(out, element);
        }
    }
    out.append(']');
}

// Cuts the array payload [payload, payloadEnd). Its first and last bytes are
// taken to be the brackets and are not examined. It announces 1 plus the
// number of separators between them (0 for a payload of two bytes or fewer).
// Each element ends at the next separator or, when none is left, at the last
// ']', so the last element runs to the closing bracket whatever it holds;
// `addElement(begin, end)` takes each, and ends the cutting by returning
// false (the read is over its heap budget). An element over
// TypedValue::kMaxElementLength bytes, or one that neither ends, logs
// kOverLengthFormat (when `read` admits a line) with the text from the
// element to `valueEnd` (the end of the whole value text) and ends the
// cutting; `observer`, when not null, is told of it and of each element
// taken. Returns the announced count.
template <typename AddElement>
size_t cutElements(const char* payload, const char* payloadEnd, const char* valueEnd,
                   char separator, ReadObserver* observer, EntryList& read, AddElement addElement) {
    if (payloadEnd - payload <= 2) return 0;
    const size_t announced = 1 + countByte(payload + 1, payloadEnd - 1, separator);
    const char* cursor = payload + 1;
    for (size_t i = 0; i < announced; ++i) {
        const char* elementEnd = findFirst(cursor, payloadEnd, separator);
        if (elementEnd == nullptr) elementEnd = findLast(cursor, payloadEnd, ']');
        const size_t length =
            static_cast<size_t>((elementEnd != nullptr ? elementEnd : payloadEnd) - cursor);
        if (elementEnd == nullptr || length > TypedValue::kMaxElementLength) {
            if (read.mayLog()) logOverLength(kOverLengthOfElement, cursor, valueEnd, length);
            if (observer != nullptr) {
                if (elementEnd == nullptr) {
                    observer->elementNotEnded(cursor);
                } else {
                    observer->elementOverLimit(cursor, length);
                }
            }
            break;
        }
        if (observer != nullptr) observer->elementRead(cursor, elementEnd);
        if (!addElement(cursor, elementEnd)) break;
        cursor = elementEnd + 1;
    }
    return announced;
}

}  // namespace maptext
}  // namespace android
