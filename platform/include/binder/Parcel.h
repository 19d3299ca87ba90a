// Parcel: a flat buffer of typed fields, as the binder parcel lays them out.
//
// Fields are in host byte order and each is padded to a multiple of 4 bytes:
// an int32 takes 4 bytes, an int64 8; a String16 is an int32 count of 16-bit
// units, then the units and one zero unit, zero-padded to a multiple of 4 (a
// null string is the count -1 alone). Reading and writing share one position.
// A write inside the data overwrites in place; a write at the end grows it. A
// read that runs past the end gives 0 or the empty string and leaves the
// position at the end of the data. The data holds at most kMaxDataSize bytes:
// a write whose end would lie beyond returns BAD_VALUE and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <utils/Errors.h>
#include <utils/String16.h>

namespace android {
// The stand-in's own symbols: see <rivo_standin/config.h>.
inline namespace rivo_standin {

class Parcel {
public:
    static constexpr size_t kMaxDataSize = 0x7FFFFFFF;

    Parcel() = default;

    const uint8_t* data() const { return mData.data(); }
    size_t dataSize() const { return mData.size(); }
    // Bytes between the position and the end of the data.
    size_t dataAvail() const { return mPosition < mData.size() ? mData.size() - mPosition : 0; }
    size_t dataPosition() const { return mPosition; }
    // Moves the position; a later write there overwrites in place. A position
    // past the end is allowed: a write there first fills the gap with zeros.
    void setDataPosition(size_t pos) const { mPosition = pos; }
    // Replaces the data by a copy of `size` bytes; the position goes to 0.
    status_t setData(const uint8_t* buffer, size_t size);
    // Empties the parcel.
    void freeData();

    status_t writeInt32(int32_t value);
    status_t writeInt64(int64_t value);
    status_t writeString16(const String16& text);
    // Writes `len` units of `text` (or a null string when `text` is null).
    status_t writeString16(const char16_t* text, size_t len);

    int32_t readInt32() const;
    int64_t readInt64() const;
    String16 readString16() const;
    status_t readInt32(int32_t* out) const;
    status_t readInt64(int64_t* out) const;

private:
    // Makes room for `len` bytes at the position, growing the data as needed,
    // and returns where to write them; the position moves past them.
    uint8_t* writeSpace(size_t len);
    // Returns the `len` bytes at the position and moves past them, or null
    // (and the position to the end) when fewer remain.
    const uint8_t* readSpace(size_t len) const;
    // One 4- or 8-byte field in host byte order: written at the position, or
    // read from it (0 and NOT_ENOUGH_DATA when it runs past the end).
    template <typename T>
    status_t writeScalar(T value);
    template <typename T>
    status_t readScalar(T* out) const;

    std::vector<uint8_t> mData;
    mutable size_t mPosition = 0;
};

}  // namespace rivo_standin
}  // namespace android
