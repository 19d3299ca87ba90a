// The names CoreUtils gives to status codes and dataspace values, as data:
// getEventString() and getDataspaceName() read these tables, and so does
// `rivo-utils` to list the names and to look a number up by its name. Not
// exported by librivo_utils: the tool links the library's objects.
#pragma once

#include <cstddef>
#include <cstdint>

namespace android {
namespace [[gnu::visibility("hidden")]] names {

struct NamedCode {
    int32_t code;
    const char* name;
};

// The status, event and info codes that have a name of their own, in
// ascending order of the code. Every other code takes its group's name.
inline constexpr NamedCode kEventNames[] = {
    {-9999, "RIVO_ERROR_WRONG_FORMAT"},
    {-9998, "RIVO_ERROR_RECORDING_PROXY_DEAD"},
    {-9997, "RIVO_ERROR_INVALID"},
    {-9996, "RIVO_ERROR_NOT_EXIST"},
    {-9995, "RIVO_ERROR_INIT_FAIL"},
    {-9994, "RIVO_ERROR_NO_INIT"},
    {-9993, "RIVO_ERROR_INSUFFICIENT_MEMORY"},
    {-9992, "RIVO_ERROR_MALFORMED"},
    {-9991, "RIVO_ERROR_WRITE_FAIL"},
    {-9990, "RIVO_ERROR_INVALID_OPERATION"},
    {-9989, "RIVO_ERROR_PREPARE_FAIL"},
    {-9988, "RIVO_ERROR_START_FAIL"},
    {-9987, "RIVO_ERROR_STOP_FAIL"},
    {-9986, "RIVO_ERROR_NO_DATA"},
    {3001, "RIVO_EVENT_INFO"},
    {3002, "RIVO_EVENT_ERROR"},
    {10001, "RIVO_INFO_REACHED_EOS"},
    {10002, "RIVO_INFO_COMPLETION_STATUS"},
    {10003, "RIVO_INFO_RECORDER_UNINITIALIZED"},
};

// The names of the groups, for the codes without a name of their own:
// below 0, 0 itself, 1 to kFirstInfoCode - 1, and kFirstInfoCode and above.
inline constexpr int32_t kFirstInfoCode = 10000;
inline constexpr char kErrorGroupName[] = "internal error, refer MediaErrors.h";
inline constexpr char kNoCodeName[] = "";
inline constexpr char kEventGroupName[] = "internal event";
inline constexpr char kInfoGroupName[] = "internal info";

struct NamedValue {
    uint32_t value;
    const char* name;
};

// The dataspace values that have a name of their own, matched against all
// 32 bits, in ascending order of the value.
inline constexpr NamedValue kDataspaceNames[] = {
    {0x00000101, "HAL_DATASPACE_JFIF"},         {0x00000102, "HAL_DATASPACE_BT601_625"},
    {0x00000103, "HAL_DATASPACE_BT601_525"},    {0x00000104, "HAL_DATASPACE_BT709"},
    {0x00000200, "HAL_DATASPACE_SRGB_LINEAR"},  {0x00000201, "HAL_DATASPACE_SRGB"},
    {0x08810000, "HAL_DATASPACE_V0_SRGB"},      {0x08C20000, "HAL_DATASPACE_V0_JFIF"},
    {0x10C10000, "HAL_DATASPACE_V0_BT709"},     {0x10C20000, "HAL_DATASPACE_V0_BT601_625"},
    {0x10C40000, "HAL_DATASPACE_V0_BT601_525"},
};

// The names of the values of one field of a dataspace, by the field's value
// (not shifted). The first row is the field's UNSPECIFIED name, value 0,
// which every value without a row of its own takes too.
inline constexpr NamedValue kStandardNames[] = {
    {0, "HAL_DATASPACE_STANDARD_UNSPECIFIED"},
    {1, "HAL_DATASPACE_STANDARD_BT709"},
    {2, "HAL_DATASPACE_STANDARD_BT601_625"},
    {3, "HAL_DATASPACE_STANDARD_BT601_625_UNADJUSTED"},
    {4, "HAL_DATASPACE_STANDARD_BT601_525"},
    {5, "HAL_DATASPACE_STANDARD_BT601_525_UNADJUSTED"},
    {6, "HAL_DATASPACE_STANDARD_BT2020"},
    {7, "HAL_DATASPACE_STANDARD_BT2020_CONSTANT_LUMINANCE"},
    {8, "HAL_DATASPACE_STANDARD_BT470M"},
    {9, "HAL_DATASPACE_STANDARD_FILM"},
};
inline constexpr NamedValue kTransferNames[] = {
    {0, "HAL_DATASPACE_TRANSFER_UNSPECIFIED"},
    {1, "HAL_DATASPACE_TRANSFER_LINEAR"},
    {2, "HAL_DATASPACE_TRANSFER_SRGB"},
    {3, "HAL_DATASPACE_TRANSFER_SMPTE_170M"},
    {4, "HAL_DATASPACE_TRANSFER_GAMMA2_2"},
    // 5 has no name of its own.
    {6, "HAL_DATASPACE_TRANSFER_GAMMA2_8"},
    {7, "HAL_DATASPACE_TRANSFER_ST2084"},
    {8, "HAL_DATASPACE_TRANSFER_HLG"},
};
inline constexpr NamedValue kRangeNames[] = {
    {0, "HAL_DATASPACE_RANGE_UNSPECIFIED"},
    {1, "HAL_DATASPACE_RANGE_FULL"},
    {2, "HAL_DATASPACE_RANGE_LIMITED"},
};

// One field of a dataspace value: (value >> shift) & mask, and its names.
struct DataspaceField {
    uint32_t shift;
    uint32_t mask;
    const NamedValue* names;
    size_t count;

    const NamedValue* begin() const { return names; }
    const NamedValue* end() const { return names + count; }
};

// The three fields in the order a composed name gives them, joined by
// kFieldSeparator: standard (bits 16-21), transfer (22-26), range (27-29).
inline constexpr DataspaceField kDataspaceFields[] = {
    {16, 0x3F, kStandardNames, sizeof kStandardNames / sizeof kStandardNames[0]},
    {22, 0x1F, kTransferNames, sizeof kTransferNames / sizeof kTransferNames[0]},
    {27, 0x7, kRangeNames, sizeof kRangeNames / sizeof kRangeNames[0]},
};
inline constexpr char kFieldSeparator[] = " | ";

// The name of `field`'s value in the dataspace value `value`.
inline const char* fieldName(const DataspaceField& field, uint32_t value) {
    const uint32_t fieldValue = (value >> field.shift) & field.mask;
    for (const NamedValue& row : field) {
        if (row.value == fieldValue) return row.name;
    }
    return field.names[0].name;
}

}  // namespace names
}  // namespace android
