// Names of dataspace values: whole-value names and names composed of the
// standard, transfer and range fields.
#include <CoreUtils.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using android::CoreUtils;

namespace {

// Copying into std::string makes the result independent of the object that getDataspaceName
// returned, and lets EXPECT_EQ compare characters instead of pointers. The cast lets the tests
// pass plain bit patterns such as 0xFFFFFFFF.
std::string nameOf(uint32_t value) {
    return CoreUtils::getDataspaceName(static_cast<android_dataspace_t>(value)).c_str();
}

// The leading std::string turns each + into a concatenation; two const char* operands could not be
// added. The order is fixed as standard, transfer, range, so swapped arguments give a wrong
// expectation that still compiles.
std::string composed(const char* standard, const char* transfer, const char* range) {
    return std::string(standard) + " | " + transfer + " | " + range;
}

// These three names stand both for a field of 0 and for a field value without a name of its own,
// so a composed name keeps its three parts even when nothing in the value is recognised.
constexpr const char* kStandardUnspecified = "HAL_DATASPACE_STANDARD_UNSPECIFIED";
constexpr const char* kTransferUnspecified = "HAL_DATASPACE_TRANSFER_UNSPECIFIED";
constexpr const char* kRangeUnspecified = "HAL_DATASPACE_RANGE_UNSPECIFIED";

// In the three tests named Each..., field is the small unshifted number and the loop shifts it
// into place. In NamesMatchThePlatformHeader it is the complete constant and must not be shifted
// again.
struct FieldName {
    uint32_t field;
    const char* name;
};

// An exact match has to win over composing. 0x08810000 has standard 1, transfer 2 and range 1, so
// its fields alone would give BT709, SRGB and FULL joined by bars, yet the expected text is
// HAL_DATASPACE_V0_SRGB.
TEST(CoreUtilsDataspaceTest, WholeValuesHaveTheirOwnNames) {
    const struct {
        uint32_t value;
        const char* name;
    } cases[] = {
        {0x00000101, "HAL_DATASPACE_JFIF"},         {0x00000102, "HAL_DATASPACE_BT601_625"},
        {0x00000103, "HAL_DATASPACE_BT601_525"},    {0x00000104, "HAL_DATASPACE_BT709"},
        {0x00000200, "HAL_DATASPACE_SRGB_LINEAR"},  {0x00000201, "HAL_DATASPACE_SRGB"},
        {0x08810000, "HAL_DATASPACE_V0_SRGB"},      {0x08C20000, "HAL_DATASPACE_V0_JFIF"},
        {0x10C10000, "HAL_DATASPACE_V0_BT709"},     {0x10C20000, "HAL_DATASPACE_V0_BT601_625"},
        {0x10C40000, "HAL_DATASPACE_V0_BT601_525"},
    };
    for (const auto& c : cases) {
        // The trace prints the value in decimal, so a failure for 0x00000101 is reported with 257.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(nameOf(c.value), c.name);
    }
}

TEST(CoreUtilsDataspaceTest, EachStandardValueNamesItsField) {
    // The standard field fills the six bits 16 to 21, so 63 is its largest value. 10 is the first
    // number after the named ones, and both must fall back to the unspecified name.
    const FieldName cases[] = {
        {0, kStandardUnspecified},
        {1, "HAL_DATASPACE_STANDARD_BT709"},
        {2, "HAL_DATASPACE_STANDARD_BT601_625"},
        {3, "HAL_DATASPACE_STANDARD_BT601_625_UNADJUSTED"},
        {4, "HAL_DATASPACE_STANDARD_BT601_525"},
        {5, "HAL_DATASPACE_STANDARD_BT601_525_UNADJUSTED"},
        {6, "HAL_DATASPACE_STANDARD_BT2020"},
        {7, "HAL_DATASPACE_STANDARD_BT2020_CONSTANT_LUMINANCE"},
        {8, "HAL_DATASPACE_STANDARD_BT470M"},
        {9, "HAL_DATASPACE_STANDARD_FILM"},
        {10, kStandardUnspecified},
        {63, kStandardUnspecified},
    };
    for (const FieldName& c : cases) {
        SCOPED_TRACE(c.field);
        // With the other bits zero, the transfer and range parts must read as unspecified. Field 6
        // becomes 0x00060000, for example.
        EXPECT_EQ(nameOf(c.field << 16), composed(c.name, kTransferUnspecified, kRangeUnspecified));
    }
}

TEST(CoreUtilsDataspaceTest, EachTransferValueNamesItsField) {
    // The transfer field fills the five bits 22 to 26, which makes 31 its largest value. The
    // unnamed 5 shows that names cannot be looked up by assuming an unbroken run from 1 to 8.
    const FieldName cases[] = {
        {0, kTransferUnspecified},
        {1, "HAL_DATASPACE_TRANSFER_LINEAR"},
        {2, "HAL_DATASPACE_TRANSFER_SRGB"},
        {3, "HAL_DATASPACE_TRANSFER_SMPTE_170M"},
        {4, "HAL_DATASPACE_TRANSFER_GAMMA2_2"},
        {5, kTransferUnspecified},  // no name of its own between 4 and 6
        {6, "HAL_DATASPACE_TRANSFER_GAMMA2_8"},
        {7, "HAL_DATASPACE_TRANSFER_ST2084"},
        {8, "HAL_DATASPACE_TRANSFER_HLG"},
        {9, kTransferUnspecified},
        {31, kTransferUnspecified},
    };
    for (const FieldName& c : cases) {
        SCOPED_TRACE(c.field);
        // Field 7 becomes 0x01C00000. A mask one bit too narrow or a wrong shift would show up
        // here as a wrong transfer name or as a name in a neighbouring part.
        EXPECT_EQ(nameOf(c.field << 22), composed(kStandardUnspecified, c.name, kRangeUnspecified));
    }
}

TEST(CoreUtilsDataspaceTest, EachRangeValueNamesItsField) {
    // The range field fills the three bits 27 to 29, so 7 is the largest value; 3 is the first one
    // without a name.
    const FieldName cases[] = {
        {0, kRangeUnspecified}, {1, "HAL_DATASPACE_RANGE_FULL"}, {2, "HAL_DATASPACE_RANGE_LIMITED"},
        {3, kRangeUnspecified}, {7, kRangeUnspecified},
    };
    for (const FieldName& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(nameOf(c.field << 27),
                  composed(kStandardUnspecified, kTransferUnspecified, c.name));
    }
}

TEST(CoreUtilsDataspaceTest, OtherValuesAreComposedFromTheirFieldsOnly) {
    // Each value misses a whole-value match and is split by fields. 0x0A060000 holds range 1
    // (0x08000000), transfer 8 (0x02000000) and standard 6 (0x00060000). The low 16 bits belong to
    // no field: 0x08810001 loses the name of 0x08810000 but composes from the same three fields,
    // and 0x00000105 composes to three unspecified parts.
    const struct {
        uint32_t value;
        // The table must own this text, because composed returns a temporary string that a const
        // char* member would outlive.
        std::string name;
    } cases[] = {
        {0x00000105, composed(kStandardUnspecified, kTransferUnspecified, kRangeUnspecified)},
        {0x00000001, composed(kStandardUnspecified, kTransferUnspecified, kRangeUnspecified)},
        {0x00001000, composed(kStandardUnspecified, kTransferUnspecified, kRangeUnspecified)},
        {0x08810001, composed("HAL_DATASPACE_STANDARD_BT709", "HAL_DATASPACE_TRANSFER_SRGB",
                              "HAL_DATASPACE_RANGE_FULL")},
        {0x08410000, composed("HAL_DATASPACE_STANDARD_BT709", "HAL_DATASPACE_TRANSFER_LINEAR",
                              "HAL_DATASPACE_RANGE_FULL")},
        {0x10C30000, composed("HAL_DATASPACE_STANDARD_BT601_625_UNADJUSTED",
                              "HAL_DATASPACE_TRANSFER_SMPTE_170M", "HAL_DATASPACE_RANGE_LIMITED")},
        {0x0A060000, composed("HAL_DATASPACE_STANDARD_BT2020", "HAL_DATASPACE_TRANSFER_HLG",
                              "HAL_DATASPACE_RANGE_FULL")},
        // Bits 30 and 31 are outside every field and spoil a whole-value match.
        {0x88810000, composed("HAL_DATASPACE_STANDARD_BT709", "HAL_DATASPACE_TRANSFER_SRGB",
                              "HAL_DATASPACE_RANGE_FULL")},
        {0x48810000, composed("HAL_DATASPACE_STANDARD_BT709", "HAL_DATASPACE_TRANSFER_SRGB",
                              "HAL_DATASPACE_RANGE_FULL")},
        {0xFFFFFFFF, composed(kStandardUnspecified, kTransferUnspecified, kRangeUnspecified)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(nameOf(c.value), c.name);
    }
}

// Every name the library gives, held against the value that <system/graphics.h>
// gives that name. Built against the platform's own header
// (RIVO_UTILS_PLATFORM=system) this keeps the library's table, and the
// stand-in's copy of the header, from drifting from the platform.
#define RIVO_NAMED(constant) \
    { static_cast<uint32_t>(constant), #constant }

TEST(CoreUtilsDataspaceTest, NamesMatchThePlatformHeader) {
    const FieldName wholeValues[] = {
        RIVO_NAMED(HAL_DATASPACE_JFIF),         RIVO_NAMED(HAL_DATASPACE_BT601_625),
        RIVO_NAMED(HAL_DATASPACE_BT601_525),    RIVO_NAMED(HAL_DATASPACE_BT709),
        RIVO_NAMED(HAL_DATASPACE_SRGB_LINEAR),  RIVO_NAMED(HAL_DATASPACE_SRGB),
        RIVO_NAMED(HAL_DATASPACE_V0_SRGB),      RIVO_NAMED(HAL_DATASPACE_V0_JFIF),
        RIVO_NAMED(HAL_DATASPACE_V0_BT709),     RIVO_NAMED(HAL_DATASPACE_V0_BT601_625),
        RIVO_NAMED(HAL_DATASPACE_V0_BT601_525),
    };
    // These constants must give their own name, without bars, even where their bits also fill the
    // three fields.
    for (const FieldName& c : wholeValues) EXPECT_EQ(nameOf(c.field), c.name);

    const FieldName standards[] = {
        RIVO_NAMED(HAL_DATASPACE_STANDARD_BT709),
        RIVO_NAMED(HAL_DATASPACE_STANDARD_BT601_625),
        RIVO_NAMED(HAL_DATASPACE_STANDARD_BT601_625_UNADJUSTED),
        RIVO_NAMED(HAL_DATASPACE_STANDARD_BT601_525),
        RIVO_NAMED(HAL_DATASPACE_STANDARD_BT601_525_UNADJUSTED),
        RIVO_NAMED(HAL_DATASPACE_STANDARD_BT2020),
        RIVO_NAMED(HAL_DATASPACE_STANDARD_BT2020_CONSTANT_LUMINANCE),
        RIVO_NAMED(HAL_DATASPACE_STANDARD_BT470M),
        RIVO_NAMED(HAL_DATASPACE_STANDARD_FILM),
    };
    // The constants already sit at their bit positions, so they go to nameOf unshifted and leave
    // the other two fields at zero.
    for (const FieldName& c : standards) {
        EXPECT_EQ(nameOf(c.field), composed(c.name, kTransferUnspecified, kRangeUnspecified));
    }
    const FieldName transfers[] = {
        RIVO_NAMED(HAL_DATASPACE_TRANSFER_LINEAR),     RIVO_NAMED(HAL_DATASPACE_TRANSFER_SRGB),
        RIVO_NAMED(HAL_DATASPACE_TRANSFER_SMPTE_170M), RIVO_NAMED(HAL_DATASPACE_TRANSFER_GAMMA2_2),
        RIVO_NAMED(HAL_DATASPACE_TRANSFER_GAMMA2_8),   RIVO_NAMED(HAL_DATASPACE_TRANSFER_ST2084),
        RIVO_NAMED(HAL_DATASPACE_TRANSFER_HLG),
    };
    for (const FieldName& c : transfers) {
        EXPECT_EQ(nameOf(c.field), composed(kStandardUnspecified, c.name, kRangeUnspecified));
    }
    const FieldName ranges[] = {
        RIVO_NAMED(HAL_DATASPACE_RANGE_FULL),
        RIVO_NAMED(HAL_DATASPACE_RANGE_LIMITED),
    };
    for (const FieldName& c : ranges) {
        // A range constant fills only the last part; the two parts before it must still be present
        // as unspecified.
        EXPECT_EQ(nameOf(c.field), composed(kStandardUnspecified, kTransferUnspecified, c.name));
    }
}

#undef RIVO_NAMED

}  // namespace
