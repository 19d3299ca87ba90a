#include "Names.h"

#include <charconv>
#include <cstdio>

#include <CoreUtils.h>

#include "Text.h"

namespace rivo_tool {

using android::CoreUtils;
using android::String8;

bool readNumber32(const std::string& text, uint32_t* bits) {
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    int base = 10;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint64_t magnitude = 0;
    const auto parsed = std::from_chars(p, end, magnitude, base);
    if (p == end || parsed.ec != std::errc() || parsed.ptr != end) return false;
    if (negative ? magnitude > (uint64_t{1} << 31) : magnitude > 0xFFFFFFFFu) return false;
    *bits = static_cast<uint32_t>(negative ? 0 - magnitude : magnitude);
    return true;
}

namespace {

uint32_t numberOrThrow(const std::string& text, const char* what) {
    uint32_t bits;
    if (!readNumber32(text, &bits)) {
        throw InputError(quote(text) + " is no " + what +
                         " (a 32-bit number in decimal or 0x hexadecimal)");
    }
    return bits;
}

}  // namespace

std::string eventName(const std::string& code) {
    const uint32_t bits = numberOrThrow(code, "code");
    return CoreUtils::getEventString(static_cast<int32_t>(bits));
}

std::string dataspaceName(const std::string& value) {
    const uint32_t bits = numberOrThrow(value, "dataspace value");
    const String8 name = CoreUtils::getDataspaceName(static_cast<android_dataspace_t>(bits));
    return name.c_str();
}

std::string fourccText(const std::string& codeOrText) {
    uint32_t bits;
    if (readNumber32(codeOrText, &bits)) {
        const String8 chars = CoreUtils::makeFourCCString(bits);
        std::string out;
        for (size_t i = 0; i < chars.length(); ++i) {
            const unsigned char c = static_cast<unsigned char>(chars.c_str()[i]);
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            }
        }
        return out;
    }
    if (codeOrText.size() != 4) {
        throw InputError(quote(codeOrText) +
                         " is neither a number nor a text of four characters");
    }
    const unsigned int code = CoreUtils::makeFourCCNumber(String8(codeOrText.c_str(), 4));
    char out[32];
    std::snprintf(out, sizeof out, "0x%08X %u", code, code);
    return out;
}

}  // namespace rivo_tool
