// String16: a UTF-16 string with value semantics.
//
// The content is a run of 16-bit units followed by one zero unit. Built from
// UTF-8, each byte that does not start a well-formed UTF-8 sequence becomes
// U+FFFD and characters above U+FFFF become surrogate pairs; conversion never
// reads past the given length. A moved-from String16 is empty.
//
// Host additions, which the platform's String16 lacks, are marked as such and
// hidden when RIVO_PLATFORM_API_ONLY is defined.
#pragma once

#include <cstddef>
#include <string>

#include <utils/Errors.h>

namespace android {
// The stand-in's own symbols: see <rivo_standin/config.h>.
inline namespace rivo_standin {

class String8;

class String16 {
public:
    String16();
    // From a terminated UTF-8 text; a null pointer gives the empty string.
    explicit String16(const char* utf8);
    // From exactly `length` bytes of UTF-8.
    String16(const char* utf8, size_t length);
    explicit String16(const String8& utf8);
    // From a terminated UTF-16 text; a null pointer gives the empty string.
    explicit String16(const char16_t* units);
    String16(const char16_t* units, size_t length);
    String16(const String16&) = default;
    String16(String16&&) noexcept = default;
    String16& operator=(const String16&) = default;
    String16& operator=(String16&&) noexcept = default;
    ~String16() = default;

    // The units followed by a zero unit; never null.
    const char16_t* string() const noexcept { return mUnits.c_str(); }
    // Number of 16-bit units, the terminator not counted.
    size_t size() const noexcept { return mUnits.size(); }
#ifndef RIVO_PLATFORM_API_ONLY
    // Host additions: string(), and size() == 0.
    const char16_t* c_str() const noexcept { return mUnits.c_str(); }
    bool isEmpty() const noexcept { return mUnits.empty(); }
#endif

    // Replace the content (as on the platform, the copy's form returns
    // nothing).
    void setTo(const String16& other);
    status_t setTo(const char16_t* units, size_t length);

    bool operator==(const String16& o) const noexcept { return mUnits == o.mUnits; }
    bool operator!=(const String16& o) const noexcept { return !(*this == o); }
    bool operator<(const String16& o) const noexcept { return mUnits < o.mUnits; }

private:
    std::u16string mUnits;
};

// Compares two terminated UTF-16 texts unit by unit as unsigned values, up to
// the first zero unit. Returns <0, 0 (equal) or >0.
int strcmp16(const char16_t* a, const char16_t* b);

}  // namespace rivo_standin
}  // namespace android
