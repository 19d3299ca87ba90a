#include <binder/Parcel.h>

#include <cstring>

namespace android {
inline namespace rivo_standin {
namespace {

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8.
constexpr size_t pad4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

}  // namespace

status_t Parcel::setData(const uint8_t* buffer, size_t size) {
    mData.assign(buffer, buffer + size);
    mPosition = 0;
    return OK;
}

void Parcel::freeData() {
    mData.clear();
    mData.shrink_to_fit();
    mPosition = 0;
}

uint8_t* Parcel::writeSpace(size_t len) {
    // The limit is tested by subtraction, so a huge len cannot wrap a sum; on refusal neither data
    // nor cursor changes.
    if (mPosition > kMaxDataSize || len > kMaxDataSize - mPosition) return nullptr;
    // Writing inside existing data overwrites it and grows only by the shortfall: 8 bytes at
    // position 8 of 12 give a size of 16.
    if (mPosition > mData.size() || len > mData.size() - mPosition) {
        mData.resize(mPosition + len, 0);
    }
    uint8_t* const p = mData.data() + mPosition;
    mPosition += len;
    return p;
}

template <typename T>
status_t Parcel::writeScalar(T value) {
    uint8_t* const p = writeSpace(sizeof value);
    if (p == nullptr) return BAD_VALUE;
    std::memcpy(p, &value, sizeof value);
    return OK;
}

template <typename T>
status_t Parcel::readScalar(T* out) const {
    const uint8_t* const p = readSpace(sizeof *out);
    if (p == nullptr) {
        *out = 0;
        return NOT_ENOUGH_DATA;
    }
    std::memcpy(out, p, sizeof *out);
    return OK;
}

const uint8_t* Parcel::readSpace(size_t len) const {
    if (mPosition > mData.size() || len > mData.size() - mPosition) {
        // Moves to the end so that later reads fail too, instead of picking up in the middle of a
        // field.
        mPosition = mData.size();
        return nullptr;
    }
    const uint8_t* const p = mData.data() + mPosition;
    mPosition += len;
    return p;
}

status_t Parcel::writeInt32(int32_t value) { return writeScalar(value); }

status_t Parcel::writeInt64(int64_t value) { return writeScalar(value); }

status_t Parcel::writeString16(const String16& text) {
    return writeString16(text.string(), text.size());
}

status_t Parcel::writeString16(const char16_t* text, size_t len) {
    // A null text is stored as count -1, which readString16() turns into an empty string.
    if (text == nullptr) return writeInt32(-1);
    if (len >= kMaxDataSize / sizeof(char16_t)) return BAD_VALUE;
    // The count, the units and a zero unit, padded: reserved at once, so a
    // refused write leaves nothing behind.
    const size_t unitBytes = len * sizeof(char16_t);
    // Two units take 4 + pad4(4 + 2) = 12 bytes, the last 4 being the zero unit and padding.
    const size_t fieldBytes = sizeof(int32_t) + pad4(unitBytes + sizeof(char16_t));
    uint8_t* const p = writeSpace(fieldBytes);
    if (p == nullptr) return BAD_VALUE;
    const int32_t count = static_cast<int32_t>(len);
    std::memcpy(p, &count, sizeof count);
    if (unitBytes != 0) std::memcpy(p + sizeof count, text, unitBytes);
    // Cleared explicitly because the field may lie over older bytes.
    std::memset(p + sizeof count + unitBytes, 0, fieldBytes - sizeof count - unitBytes);
    return OK;
}

int32_t Parcel::readInt32() const {
    int32_t value = 0;
    readInt32(&value);
    return value;
}

int64_t Parcel::readInt64() const {
    int64_t value = 0;
    readInt64(&value);
    return value;
}

status_t Parcel::readInt32(int32_t* out) const { return readScalar(out); }

status_t Parcel::readInt64(int64_t* out) const { return readScalar(out); }

String16 Parcel::readString16() const {
    int32_t count = 0;
    if (readInt32(&count) != OK || count < 0) return String16();
    // The count is checked against the data left before anything is
    // allocated, so a hostile count costs nothing.
    const size_t units = static_cast<size_t>(count);
    // The >= leaves room for the zero unit: with 8 bytes left, 3 units pass and 4 do not.
    if (units >= dataAvail() / sizeof(char16_t)) {
        mPosition = mData.size();
        return String16();
    }
    const uint8_t* p = readSpace(pad4((units + 1) * sizeof(char16_t)));
    if (p == nullptr) return String16();
    std::vector<char16_t> copy(units);
    if (units > 0) std::memcpy(copy.data(), p, units * sizeof(char16_t));
    return String16(copy.data(), units);
}

}  // namespace rivo_standin
}  // namespace android
