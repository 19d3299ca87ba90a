// Printable names of graphics dataspace values.
#include <CoreUtils.h>

#include <cstddef>
#include <cstdint>

namespace android {
namespace {

struct WholeValueName {
    uint32_t value;
    const char* name;
};

// Values that have a name of their own, matched against all 32 bits.
constexpr WholeValueName kWholeValueNames[] = {
    {0x00000101, "HAL_DATASPACE_JFIF"},         {0x00000102, "HAL_DATASPACE_BT601_625"},
    {0x00000103, "HAL_DATASPACE_BT601_525"},    {0x00000104, "HAL_DATASPACE_BT709"},
    {0x00000200, "HAL_DATASPACE_SRGB_LINEAR"},  {0x00000201, "HAL_DATASPACE_SRGB"},
    {0x08810000, "HAL_DATASPACE_V0_SRGB"},      {0x08C20000, "HAL_DATASPACE_V0_JFIF"},
    {0x10C10000, "HAL_DATASPACE_V0_BT709"},     {0x10C20000, "HAL_DATASPACE_V0_BT601_625"},
    {0x10C40000, "HAL_DATASPACE_V0_BT601_525"},
};

// Field names indexed by field value; values past a table's end have no name
// of their own and take its first entry, the UNSPECIFIED name.
constexpr const char* kStandardNames[] = {
    "HAL_DATASPACE_STANDARD_UNSPECIFIED", "HAL_DATASPACE_STANDARD_BT709",
    "HAL_DATASPACE_STANDARD_BT601_625",   "HAL_DATASPACE_STANDARD_BT601_625_UNADJUSTED",
    "HAL_DATASPACE_STANDARD_BT601_525",   "HAL_DATASPACE_STANDARD_BT601_525_UNADJUSTED",
    "HAL_DATASPACE_STANDARD_BT2020",      "HAL_DATASPACE_STANDARD_BT2020_CONSTANT_LUMINANCE",
    "HAL_DATASPACE_STANDARD_BT470M",      "HAL_DATASPACE_STANDARD_FILM",
};
constexpr const char* kTransferNames[] = {
    "HAL_DATASPACE_TRANSFER_UNSPECIFIED", "HAL_DATASPACE_TRANSFER_LINEAR",
    "HAL_DATASPACE_TRANSFER_SRGB",        "HAL_DATASPACE_TRANSFER_SMPTE_170M",
    "HAL_DATASPACE_TRANSFER_GAMMA2_2",
    "HAL_DATASPACE_TRANSFER_UNSPECIFIED",  // 5 has no name of its own
    "HAL_DATASPACE_TRANSFER_GAMMA2_8",    "HAL_DATASPACE_TRANSFER_ST2084",
    "HAL_DATASPACE_TRANSFER_HLG",
};
constexpr const char* kRangeNames[] = {
    "HAL_DATASPACE_RANGE_UNSPECIFIED",
    "HAL_DATASPACE_RANGE_FULL",
    "HAL_DATASPACE_RANGE_LIMITED",
};

template <size_t N>
const char* fieldName(const char* const (&names)[N], uint32_t field) {
    return field < N ? names[field] : names[0];
}

}  // namespace

String8 CoreUtils::getDataspaceName(android_dataspace_t dataspace) {
    const uint32_t value = static_cast<uint32_t>(dataspace);
    for (const WholeValueName& entry : kWholeValueNames) {
        if (entry.value == value) return String8(entry.name);
    }
    // Standard in bits 16-21, transfer in bits 22-26, range in bits 27-29.
    String8 name;
    name.append(fieldName(kStandardNames, (value >> 16) & 0x3F));
    name.append(" | ");
    name.append(fieldName(kTransferNames, (value >> 22) & 0x1F));
    name.append(" | ");
    name.append(fieldName(kRangeNames, (value >> 27) & 0x7));
    return name;
}

}  // namespace android
