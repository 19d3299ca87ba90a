// The extras block: exact bytes written, round trip, and what the reader does
// with blocks that no writer of ours makes.
#include <CoreUtils.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "TestSupport.h"

using android::AString;
using android::CoreUtils;
using android::List;
using android::Parcel;
using android::String16;

namespace {

// Builds parcel bytes by hand: host byte order, fields padded to 4 bytes, a
// string as int32 unit count, the units, one zero unit, zero padding.
class Bytes {
public:
    // Four bytes keep the buffer length a multiple of 4, which str relies on for its padding.
    Bytes& i32(int32_t v) { return raw(&v, sizeof v); }
    // Eight bytes follow directly, with no alignment to 8: after a single i32 the number starts at
    // offset 4.
    Bytes& i64(int64_t v) { return raw(&v, sizeof v); }
    // The count is in UTF-16 units and leaves out the closing zero unit, so U+1F3A5 counts as 2.
    // For "t1" the bytes are 4 for the count, 4 for the units and 2 for the zero unit, padded from
    // 10 to 12. An empty string still takes 8 bytes. Padding is measured from the start of the
    // buffer, which works because each public call leaves the length a multiple of 4.
    Bytes& str(const std::u16string& s) {
        i32(static_cast<int32_t>(s.size()));
        raw(s.data(), s.size() * sizeof(char16_t));
        const char16_t zero = 0;
        raw(&zero, sizeof zero);
        while (mBytes.size() % 4 != 0) mBytes.push_back(0);
        return *this;
    }
    // An entry header: name and tag.
    Bytes& entry(const std::u16string& name, int32_t tag) { return str(name).i32(tag); }
    // The reference is valid only while this object lives, so a chain built on a temporary has to
    // be copied within the same statement.
    const std::vector<uint8_t>& bytes() const { return mBytes; }

private:
    // Appends without padding, which is why it is private: a caller adding an odd number of bytes
    // would shift the fields that follow.
    Bytes& raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        mBytes.insert(mBytes.end(), b, b + n);
        return *this;
    }
    std::vector<uint8_t> mBytes;
};

// Takes everything from the start up to dataSize, whatever the current position is. The result is
// a copy, so it stays unchanged when the parcel is written to later.
std::vector<uint8_t> parcelBytes(const Parcel& parcel) {
    return std::vector<uint8_t>(parcel.data(), parcel.data() + parcel.dataSize());
}

// Passing the size keeps zero units inside the string, where a conversion from the bare pointer
// would stop at the first one.
std::u16string text(const String16& s) { return std::u16string(s.string(), s.size()); }

// List order is kept, so comparing the resulting vectors also checks the order of the elements.
std::vector<std::u16string> texts(const List<String16>& list) {
    std::vector<std::u16string> out;
    for (const String16& s : list) out.push_back(text(s));
    return out;
}

template <typename T>
std::vector<T> values(const List<T>& list) {
    std::vector<T> out;  // the platform's List iterators have no iterator traits
    for (const T& v : list) out.push_back(v);
    return out;
}

using rivo_test::listOf;

// The inputs are UTF-8 C strings and plain numbers, and expected is put together by hand with
// Bytes, so the writer is not checked against its own reader.
struct WriteCase {
    const char* name;
    const char* temp;
    std::vector<const char*> files;
    std::vector<long long> times;
    Bytes expected;
};

// The block starts with its number of entries. "temp" is written even when empty, while "files"
// and "times" appear only when their lists hold something, so the times-only case counts 2
// entries. The tag after the name tells the payload: 0 is a string, 14 a counted list of strings,
// 19 a counted list of 64-bit numbers.
TEST(CoreUtilsExtrasTest, WriteLaysOutTheBlockExactly) {
    const WriteCase cases[] = {
        {"text only", "t1", {}, {}, Bytes().i32(1).entry(u"temp", 0).str(u"t1")},
        {"empty text", "", {}, {}, Bytes().i32(1).entry(u"temp", 0).str(u"")},
        {"all three",
         "t1",
         {"f1", "f2"},
         {5, 7},
         Bytes()
             .i32(3)
             .entry(u"temp", 0)
             .str(u"t1")
             .entry(u"files", 14)
             .i32(2)
             .str(u"f1")
             .str(u"f2")
             .entry(u"times", 19)
             .i32(2)
             .i64(5)
             .i64(7)},
        {"times only, 64-bit extremes",
         "",
         {},
         {INT64_MIN, -1, INT64_MAX},
         Bytes()
             .i32(2)
             .entry(u"temp", 0)
             .str(u"")
             .entry(u"times", 19)
             .i32(3)
             .i64(INT64_MIN)
             .i64(-1)
             .i64(INT64_MAX)},
        {"UTF-8 converted, odd and even unit counts",
         "\xC3\xA9t\xC3\xA9",
         {"\xF0\x9F\x8E\xA5", "abc"},
         {},
         Bytes()
             .i32(2)
             .entry(u"temp", 0)
             .str(u"\u00E9t\u00E9")
             .entry(u"files", 14)
             .i32(2)
             .str(u"\U0001F3A5")
             .str(u"abc")},
#ifdef RIVO_UTILS_PLATFORM_SYSTEM
        // The platform's String16 made from invalid UTF-8 is the empty string.
        {"invalid UTF-8",
         "a\xFF"
         "b",
         {},
         {},
         Bytes().i32(1).entry(u"temp", 0).str(u"")},
#else
        // The stand-in's String16 turns each invalid byte into U+FFFD.
        {"invalid UTF-8",
         "a\xFF"
         "b",
         {},
         {},
         Bytes().i32(1).entry(u"temp", 0).str(u"a\uFFFDb")},
#endif
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parcel parcel;
        AString temp(c.temp);
        // The lists are rebuilt for each case because writeExtra empties them.
        List<AString> files;
        for (const char* f : c.files) files.push_back(AString(f));
        List<long long> times;
        for (long long t : c.times) times.push_back(t);

        CoreUtils::writeExtra(&parcel, temp, files, times);

        EXPECT_EQ(parcelBytes(parcel), c.expected.bytes());
        // The position must be at the end, so that a following write continues behind the block.
        EXPECT_EQ(parcel.dataPosition(), parcel.dataSize());
        // The text is left as it was, unlike the two lists, which the call uses up.
        EXPECT_STREQ(temp.c_str(), c.temp);
        EXPECT_TRUE(files.empty());
        EXPECT_TRUE(times.empty());
    }
}

TEST(CoreUtilsExtrasTest, WriteAfterEarlierDataKeepsItAndEndsAtTheBlockEnd) {
    Parcel parcel;
    parcel.writeInt32(0x11111111);
    parcel.writeInt64(0x2222222222222222);
    // Snapshot of the 12 bytes before the block (4 for the int32, 8 for the int64), taken before
    // writeExtra lets the parcel grow.
    const std::vector<uint8_t> earlier = parcelBytes(parcel);
    AString temp("t");
    List<AString> files = listOf<AString>({"f"});
    List<long long> times = listOf<long long>({9});

    CoreUtils::writeExtra(&parcel, temp, files, times);

    // The entry count directly follows the earlier data at offset 12; no extra header or alignment
    // comes between them.
    const std::vector<uint8_t> expected = Bytes()
                                              .i32(0x11111111)
                                              .i64(0x2222222222222222)
                                              .i32(3)
                                              .entry(u"temp", 0)
                                              .str(u"t")
                                              .entry(u"files", 14)
                                              .i32(1)
                                              .str(u"f")
                                              .entry(u"times", 19)
                                              .i32(1)
                                              .i64(9)
                                              .bytes();
    EXPECT_EQ(parcelBytes(parcel), expected);
    EXPECT_EQ(parcel.dataPosition(), parcel.dataSize());
    EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), parcel.data()));
}

TEST(CoreUtilsExtrasTest, ReadBackAppendsAfterPresentElementsInOrder) {
    Parcel parcel;
    parcel.writeInt32(42);  // earlier data
    // Remembered because the block does not begin at 0: the int32 before it puts the start at
    // offset 4.
    const size_t blockStart = parcel.dataPosition();
    AString temp("caf\xC3\xA9");
    // The empty path in the middle must come back as an element of its own and not be skipped.
    List<AString> files = listOf<AString>({"/a.mp4", "", "/b.mp4"});
    List<long long> times = listOf<long long>({3, -4, 5});
    CoreUtils::writeExtra(&parcel, temp, files, times);
    const size_t blockEnd = parcel.dataPosition();

    // Writing left the position at the end of the block, and readExtra reads from the current
    // position, so without this step it would find no data.
    parcel.setDataPosition(blockStart);
    // The outputs start filled to show the difference between them: the text is replaced, while
    // both lists keep their elements and get the new ones appended.
    String16 readTemp("old");
    List<String16> readFiles = listOf<String16>({String16("kept")});
    List<long long> readTimes = listOf<long long>({-1, -2});
    CoreUtils::readExtra(&parcel, readTemp, readFiles, readTimes);

    EXPECT_EQ(text(readTemp), u"caf\u00E9");
    EXPECT_EQ(texts(readFiles), (std::vector<std::u16string>{u"kept", u"/a.mp4", u"", u"/b.mp4"}));
    EXPECT_EQ(values(readTimes), (std::vector<long long>{-1, -2, 3, -4, 5}));
    // The reader has to stop exactly where the writer did, or whatever is read next from the
    // parcel would start at the wrong place.
    EXPECT_EQ(parcel.dataPosition(), blockEnd);
}

struct ReadCase {
    const char* name;
    Bytes block;
    std::u16string temp;  // "old" when no "temp" entry was taken
    std::vector<std::u16string> files;
    std::vector<long long> times;
};

// Blocks in any order and blocks no writer of ours makes. Library rule: no
// count is trusted, an unknown tag ends the block, and a payload under a name
// that does not belong to its tag is read over and dropped.
TEST(CoreUtilsExtrasTest, ReaderTakesWhatTheBlockHoldsAndTrustsNoCount) {
    // A count is checked against the remaining bytes before elements are taken: with 16 bytes
    // left, a times count of 2 gives both numbers, but 3 would need 24 and gives none, not the
    // first two. An oversized count ends the read even under a mismatched name, so the "temp"
    // behind it stays unread. An unknown tag must end it too, since the payload length is unknown
    // and the next entry cannot be found. Entries taken before the stop are kept.
    const ReadCase cases[] = {
        {"empty parcel", Bytes(), u"old", {}, {}},
        {"entry count 0 reads nothing more",
         Bytes().i32(0).entry(u"temp", 0).str(u"x"),
         u"old",
         {},
         {}},
        {"negative entry count", Bytes().i32(-1).entry(u"temp", 0).str(u"x"), u"old", {}, {}},
        {"any order, the last temp wins",
         Bytes()
             .i32(4)
             .entry(u"times", 19)
             .i32(1)
             .i64(8)
             .entry(u"temp", 0)
             .str(u"one")
             .entry(u"files", 14)
             .i32(1)
             .str(u"f")
             .entry(u"temp", 0)
             .str(u"two"),
         u"two",
         {u"f"},
         {8}},
        {"repeated arrays append",
         Bytes().i32(2).entry(u"times", 19).i32(1).i64(1).entry(u"times", 19).i32(2).i64(2).i64(3),
         u"old",
         {},
         {1, 2, 3}},
        {"element count 0 or below, next name right after it",
         Bytes()
             .i32(3)
             .entry(u"files", 14)
             .i32(0)
             .entry(u"times", 19)
             .i32(-5)
             .entry(u"temp", 0)
             .str(u"t"),
         u"t",
         {},
         {}},
        {"entry count beyond the data stops before any entry",
         Bytes().i32(0x7fffffff).entry(u"temp", 0).str(u"t"),
         u"old",
         {},
         {}},
        {"times count 0x7fffffff stops, earlier entries stay",
         Bytes()
             .i32(3)
             .entry(u"temp", 0)
             .str(u"t")
             .entry(u"times", 19)
             .i32(0x7fffffff)
             .i64(1)
             .entry(u"files", 14)
             .i32(1)
             .str(u"f"),
         u"t",
         {},
         {}},
        {"files count 0x7fffffff stops",
         Bytes().i32(2).entry(u"files", 14).i32(0x7fffffff).str(u"f").entry(u"temp", 0).str(u"t"),
         u"old",
         {},
         {}},
        {"times count exactly backed by the data",
         Bytes().i32(1).entry(u"times", 19).i32(2).i64(6).i64(7),
         u"old",
         {},
         {6, 7}},
        {"times count one more than the data backs",
         Bytes().i32(1).entry(u"times", 19).i32(3).i64(6).i64(7),
         u"old",
         {},
         {}},
        {"truncated: missing fields read as empty",
         Bytes().i32(2).entry(u"temp", 0).str(u"t").entry(u"files", 14).i32(2).str(u"f"),
         u"t",
         {u"f", u""},
         {}},
        {"unknown tag ends the block",
         Bytes()
             .i32(3)
             .entry(u"temp", 0)
             .str(u"t")
             .entry(u"temp", 1)
             .str(u"u")
             .entry(u"times", 19)
             .i32(1)
             .i64(1),
         u"t",
         {},
         {}},
        {"mismatched names: payloads read over and dropped",
         Bytes()
             .i32(7)
             .entry(u"files", 19)
             .i32(2)
             .i64(1)
             .i64(2)
             .entry(u"times", 14)
             .i32(1)
             .str(u"x")
             .entry(u"files", 0)
             .str(u"y")
             .entry(u"TEMP", 0)
             .str(u"z")
             .entry(u"temp", 14)
             .i32(1)
             .str(u"w")
             .entry(u"tim", 19)
             .i32(1)
             .i64(3)
             .entry(u"times", 19)
             .i32(1)
             .i64(4),
         u"old",
         {},
         {4}},
        {"mismatched name with a hostile count still stops",
         Bytes().i32(2).entry(u"temp", 19).i32(0x7fffffff).entry(u"temp", 0).str(u"t"),
         u"old",
         {},
         {}},
        {"name compared up to its first zero unit",
         Bytes().i32(1).entry(std::u16string(u"temp\0x", 6), 0).str(u"t"),
         u"t",
         {},
         {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parcel parcel;
        // The read starts at the first byte, so no rewind is needed here, unlike in the round trip
        // above.
        parcel.setData(c.block.bytes().data(), c.block.bytes().size());
        String16 temp("old");
        // Both lists start empty, so they end up holding exactly what this block added.
        List<String16> files;
        List<long long> times;

        CoreUtils::readExtra(&parcel, temp, files, times);

        EXPECT_EQ(text(temp), c.temp);
        EXPECT_EQ(texts(files), c.files);
        EXPECT_EQ(values(times), c.times);
        // Less or equal, because a read that stops early may leave bytes behind; it may not move
        // past the end even when fields are missing.
        EXPECT_LE(parcel.dataPosition(), parcel.dataSize());
    }
}

}  // namespace
