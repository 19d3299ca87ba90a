// Printable names of graphics dataspace values.
#include <CoreUtils.h>

#include <cstddef>
#include <cstdint>

#include "CoreUtils/NameTables.h"

namespace android {

String8 CoreUtils::getDataspaceName(android_dataspace_t dataspace) {
    const uint32_t value = static_cast<uint32_t>(dataspace);
    // Whole-value names must be tried before composing: 0x08810000 returns HAL_DATASPACE_V0_SRGB
    // here, although its fields (1, 2, 1) would spell out BT709, SRGB and FULL.
    for (const names::NamedValue& row : names::kDataspaceNames) {
        if (row.value == value) return String8(row.name);
    }
    String8 name;
    for (const names::DataspaceField& field : names::kDataspaceFields) {
        // Comparing addresses singles out the first row, so separators stand only between names.
        if (&field != names::kDataspaceFields) name.append(names::kFieldSeparator);
        name.append(names::fieldName(field, value));
    }
    return name;
}

}  // namespace android
