// A text copied into a heap block of its own that ends where the text ends,
// so that a read past its end shows under AddressSanitizer. For the suites
// that test the map text's scans and number rules on raw bytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

namespace rivo_test {

class ExactBlock {
public:
    explicit ExactBlock(const std::string& text)
        : mBytes(new char[text.size()]), mSize(text.size()) {
        std::memcpy(mBytes.get(), text.data(), text.size());
    }
    const char* begin() const { return mBytes.get(); }
    const char* end() const { return mBytes.get() + mSize; }

private:
    std::unique_ptr<char[]> mBytes;
    size_t mSize;
};

}  // namespace rivo_test
