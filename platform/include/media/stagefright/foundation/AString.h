// AString: the media foundation's 8-bit string with value semantics.
// c_str() is never null, also for the empty text; zero bytes are kept.
#pragma once

#include <cstddef>
#include <string>

namespace android {
// The stand-in's own symbols: see <rivo_standin/config.h>.
inline namespace rivo_standin {

class AString {
public:
    AString() = default;
    AString(const char* text) : mBytes(text == nullptr ? "" : text) {}  // NOLINT
    AString(const char* text, size_t size) : mBytes(text, size) {}

    const char* c_str() const noexcept { return mBytes.c_str(); }
    size_t size() const noexcept { return mBytes.size(); }
    bool empty() const noexcept { return mBytes.empty(); }
    void setTo(const char* text) { mBytes.assign(text == nullptr ? "" : text); }
    void setTo(const char* text, size_t size) { mBytes.assign(text, size); }
    void append(const char* text) { mBytes.append(text == nullptr ? "" : text); }
    void append(const char* text, size_t size) { mBytes.append(text, size); }
    void clear() { mBytes.clear(); }

    bool operator==(const AString& o) const noexcept { return mBytes == o.mBytes; }
    bool operator!=(const AString& o) const noexcept { return mBytes != o.mBytes; }
    bool operator<(const AString& o) const noexcept { return mBytes < o.mBytes; }

private:
    std::string mBytes;
};

}  // namespace rivo_standin
}  // namespace android
