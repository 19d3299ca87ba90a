/*
 * Checks the byte layout of a Parcel and how it behaves at its limits. Reads and writes share one
 * position, which each field moves forward, so a test sets it back to 0 before reading what it
 * wrote. Integers are stored low byte first; a string is a count of UTF-16 units, the units and a
 * zero unit, padded to a multiple of four bytes. A read that lacks data gives zero or an empty
 * string, while a write that can't fit returns BAD_VALUE and changes nothing.
 */
#include <binder/Parcel.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace android {
namespace {

std::vector<uint8_t> bytesOf(const Parcel& p) {
    return std::vector<uint8_t>(p.data(), p.data() + p.dataSize());
}

// The length is passed explicitly, so the comparison covers all units and doesn't stop at a zero
// unit.
std::u16string unitsOf(const String16& s) { return std::u16string(s.string(), s.size()); }

TEST(ParcelTest, FieldBytesAndPadding) {
    struct Case {
        const char* name;
        std::function<void(Parcel&)> write;
        std::vector<uint8_t> bytes;
    };
    // A string of n units takes 4 + 2 * (n + 1) bytes, rounded up to a multiple of four: "temp"
    // gives 14, so 16; "abc" gives exactly 12; the empty string gives 6, so 8. The null string is
    // a count of -1 alone, which keeps it apart from the empty one.
    const Case cases[] = {
        {"int32", [](Parcel& p) { p.writeInt32(0x01020304); }, {4, 3, 2, 1}},
        {"negative int32", [](Parcel& p) { p.writeInt32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"int64", [](Parcel& p) { p.writeInt64(0x0102030405060708LL); }, {8, 7, 6, 5, 4, 3, 2, 1}},
        {"\"temp\" takes 16 bytes",
         [](Parcel& p) { p.writeString16(String16("temp")); },
         {4, 0, 0, 0, 't', 0, 'e', 0, 'm', 0, 'p', 0, 0, 0, 0, 0}},
        {"odd length: zero unit fills the padding",
         [](Parcel& p) { p.writeString16(String16("abc")); },
         {3, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"empty string", [](Parcel& p) { p.writeString16(String16()); }, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"surrogate pair counts two units",
         [](Parcel& p) { p.writeString16(String16("\xF0\x9F\x98\x80")); },
         {2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0, 0, 0}},
        {"null string", [](Parcel& p) { p.writeString16(nullptr, 0); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"fields in sequence",
         [](Parcel& p) {
             p.writeInt32(1);
             p.writeString16(String16("a"));
             // This field starts at offset 12 (4 for the integer, 8 for "a"): 64-bit values are
             // aligned to four bytes, not eight.
             p.writeInt64(-1);
         },
         {1, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        Parcel p;
        c.write(p);
        EXPECT_EQ(bytesOf(p), c.bytes) << c.name;
        // The position counts the padding too, so the next field starts aligned.
        EXPECT_EQ(p.dataPosition(), c.bytes.size()) << c.name;
    }
}

TEST(ParcelTest, ReadsGiveBackWhatWasWritten) {
    Parcel p;
    p.writeInt32(std::numeric_limits<int32_t>::min());
    p.writeString16(String16("files"));
    p.writeInt64(std::numeric_limits<int64_t>::max());
    p.writeString16(String16("\xC3\xA9\xF0\x9F\x98\x80"));
    p.setDataPosition(0);
    EXPECT_EQ(p.readInt32(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(unitsOf(p.readString16()), u"files");
    EXPECT_EQ(p.readInt64(), std::numeric_limits<int64_t>::max());
    // Six UTF-8 bytes become three units: one for the first character and a surrogate pair for the
    // second.
    EXPECT_EQ(unitsOf(p.readString16()), u"\u00E9\xD83D\xDE00");
    // Zero bytes left shows that the reads skipped the zero units and padding exactly as they were
    // written.
    EXPECT_EQ(p.dataAvail(), 0u);
}

TEST(ParcelTest, WriteAfterSetDataPositionOverwritesInPlace) {
    Parcel p;
    for (int32_t v : {1, 2, 3}) p.writeInt32(v);
    p.writeString16(String16("temp"));
    const size_t size = p.dataSize();

    // Offset 4 is the second integer; offset 12, used below, is where the string starts after
    // three integers. The total stays 12 + 16 = 28 bytes.
    p.setDataPosition(4);
    p.writeInt32(20);
    EXPECT_EQ(p.dataPosition(), 8u);
    p.setDataPosition(12);
    p.writeString16(String16("TEMP"));  // same length: same field size
    EXPECT_EQ(p.dataSize(), size);

    p.setDataPosition(0);
    EXPECT_EQ(p.readInt32(), 1);
    EXPECT_EQ(p.readInt32(), 20);
    EXPECT_EQ(p.readInt32(), 3);
    EXPECT_EQ(unitsOf(p.readString16()), u"TEMP");
}

TEST(ParcelTest, ReadsPastTheEndGiveZeroOrEmpty) {
    const auto int32 = [](const Parcel& p) -> int64_t { return p.readInt32(); };
    const auto int64 = [](const Parcel& p) -> int64_t { return p.readInt64(); };
    // Gives the string's length, so that one signature serves all three kinds of read and 0 means
    // failure for each.
    const auto string16 = [](const Parcel& p) -> int64_t {
        return static_cast<int64_t>(p.readString16().size());
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::function<int64_t(const Parcel&)> read;
    };
    // The largest count, 0x7FFFFFFF, needs 2 * (count + 1) = 2^32 bytes, which wraps to 0 in
    // 32-bit arithmetic and would then seem to fit. The last case holds both its units but has 8
    // bytes where 10 are needed.
    const Case cases[] = {
        {"int32 from nothing", {}, int32},
        {"int32 from two bytes", {1, 2}, int32},
        {"int64 from four bytes", {7, 0, 0, 0}, int64},
        {"string from nothing", {}, string16},
        {"string count alone", {1, 0, 0, 0}, string16},
        {"string count beyond the data", {0x10, 0, 0, 0, 'a', 0, 0, 0}, string16},
        {"largest string count", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 0, 0}, string16},
        {"string without room for its zero unit", {2, 0, 0, 0, 'a', 0, 'b', 0}, string16},
    };
    for (const Case& c : cases) {
        Parcel p;
        p.setData(c.data.data(), c.data.size());
        EXPECT_EQ(c.read(p), 0) << c.name;
        // A failed read uses up the rest of the data, so a later read can't take the leftover
        // bytes for a field.
        EXPECT_EQ(p.dataPosition(), c.data.size()) << c.name << ": position at the end";
        EXPECT_EQ(c.read(p), 0) << c.name << ": read again at the end";
    }
    Parcel far;
    far.writeInt32(1);
    // A position past the end is accepted here; the next read fails and brings it back to the end,
    // 4.
    far.setDataPosition(1000);
    EXPECT_EQ(far.readInt32(), 0);
    EXPECT_EQ(far.dataPosition(), 4u);
    EXPECT_EQ(far.dataAvail(), 0u);
}

TEST(ParcelTest, SetDataCopiesTheBytes) {
    std::vector<uint8_t> source = {5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    Parcel p;
    p.writeInt32(99);
    p.setData(source.data(), source.size());
    // Changed after the call: the 5 read below shows that the parcel has its own bytes. The
    // earlier 99 is gone, as setData() replaces the contents and rewinds.
    source[0] = 0;
    EXPECT_EQ(p.dataSize(), 12u);
    EXPECT_EQ(p.dataPosition(), 0u);
    EXPECT_EQ(p.readInt32(), 5);
    EXPECT_EQ(p.readInt64(), 1);
}

TEST(ParcelTest, WriteWhoseEndCannotBeHeldIsRefused) {
    Parcel p;
    p.writeInt32(1);
    // From the first position a four-byte field would end at 2 after size_t wraps around, so a
    // plain comparison of the end would let it pass. The second is two bytes below the limit,
    // which even the smallest field crosses.
    for (size_t position : {std::numeric_limits<size_t>::max() - 1, Parcel::kMaxDataSize - 2}) {
        p.setDataPosition(position);
        EXPECT_EQ(p.writeInt32(2), BAD_VALUE);
        EXPECT_EQ(p.writeInt64(2), BAD_VALUE);
        EXPECT_EQ(p.writeString16(String16("temp")), BAD_VALUE);
        EXPECT_EQ(p.dataSize(), 4u);
        // The position stays where it was set, so one refused write doesn't affect the next.
        EXPECT_EQ(p.dataPosition(), position);
    }
}

}  // namespace
}  // namespace android
