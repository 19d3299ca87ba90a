// Writing array payloads: "[e1<s>e2<s>...]" with the separator s of the
// array's type (TypeCodes.h), from a list. The reader cuts them into elements
// (cutElements, Reader.h).
#pragma once

#include <cstddef>

#include <utils/List.h>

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

}  // namespace maptext
}  // namespace android
